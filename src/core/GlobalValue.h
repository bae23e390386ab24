// The names that tie the module's code to its scenes and bundles. Fixed values.
#pragma once

#include <array>
#include <set>
#include <string>
#include <string_view>

namespace tavo::GlobalValue {

// The views here cover string literals, so they stay valid for the whole run and can be kept
// without copying. Being inline, each constant is one object across the sources that include this
// header.
inline constexpr std::string_view ChatSceneName = "Chatroom";
inline constexpr std::string_view CreateSceneName = "Sapsule";
inline constexpr std::string_view ChatPlayer = "chatplayer";
inline constexpr std::string_view AvatarPlayer = "avatarplayer";
inline constexpr std::string_view Chatroom_f_01_4 = "chatroom_f_01_4";
inline constexpr std::string_view Chatroom_m_01_4 = "chatroom_m_01_4";
inline constexpr std::string_view Avaterfemale = "avaterfemale";
inline constexpr std::string_view Avatermale = "avatermale";
inline constexpr std::string_view ChatClipMaleIdleNames = "ani_idle_male";
inline constexpr std::string_view ChatClipFemaleIdleNames = "ani_idle_female";
// Clip numbers start at 01 and indexes at 0, so "ani_sit03_male" is element 2.
inline constexpr std::array<std::string_view, 6> ChatClipMaleNames = {
    "ani_sit01_male", "ani_sit02_male", "ani_sit03_male",
    "ani_sit04_male", "ani_sit05_male", "ani_sit06_male"};
// Holds the same sit numbers in the same order as the male list, so one index fits both; a change
// of order in one needs the same in the other.
inline constexpr std::array<std::string_view, 6> ChatClipFemaleNames = {
    "ani_sit01_female", "ani_sit02_female", "ani_sit03_female",
    "ani_sit04_female", "ani_sit05_female", "ani_sit06_female"};
inline constexpr std::array<std::string_view, 6> ChatClipGroupPhoto = {
    "ani_photo01", "ani_photo02", "ani_photo03", "ani_photo04", "ani_photo05", "ani_photo06"};
// The dot belongs to the text: a join or prefix test without it works on a different name.
inline constexpr std::string_view FaceBlendShapeStr = "blendShape1.";
inline constexpr std::string_view AvatarMaterialBundle = "avatarmaterial";
inline constexpr std::string_view AvatarAnimationBundle = "animation";
inline constexpr std::string_view AvatarPart_Head = "head";
// Capitalised unlike its neighbours, and comparing views is case-sensitive.
inline constexpr std::string_view AvatarPart_Body = "BodyCull";
inline constexpr std::string_view AvatarPart_Hair = "hair";
inline constexpr std::string_view AvatarPart_Cloth = "cloth";
inline constexpr std::string_view AvatarPart_Glasses = "glasses";
// The size must follow the list. A nineteenth name would not compile, but a removed one would
// leave an empty view at the end, and AvatarMeshCombineHideMap would then return true for an empty
// name.
inline constexpr std::array<std::string_view, 18> AvatarMeshCombineHideNames = {
    "Chest01", "Hip01",  "ArmR01", "ArmR02", "ArmR03", "ArmL01", "ArmL02", "ArmL03", "LegR01",
    "LegR02",  "LegR03", "LegR04", "FootR",  "LegL01", "LegL02", "LegL03", "LegL04", "FootL"};
// Body pieces never merged: each name of the list maps to true.
bool AvatarMeshCombineHideMap(std::string_view pieceName);
inline constexpr int IOS_Width = 720;
inline constexpr int Andro_Hight_Width = 920;
inline constexpr int Andro_Low_Width = 720;

}  // namespace tavo::GlobalValue
