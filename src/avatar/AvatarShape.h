// config.json, the face-shape description of an avatar: 71 blend-shape
// weights baked into the head mesh and offsets and rotations of 16 face bones.
//
// Each record's JSON members are its fields, declared once in its table.
// Members that are absent (or null) read as zeros: a missing joint array is
// (0, 0, 0) and a missing weight 0, so a short file shapes less and never
// fails for what it leaves out. Members of the wrong JSON type fail the read.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/record.h"
#include "engine/status.h"
#include "names/face_tables.h"

namespace tavo {

// Per bone, an array of numbers of which the first three (x, y, z) are used.
// The members are the face-bone table kFaceBoneNames (names/face_bones.txt)
// in its order: the build checks it.
struct Joint_Offset {
  // Row 0 of Triples(). Rows are numbered by JsonMembers() below, not by this declaration order,
  // so a new bone has to go into that list, into kFaceBoneNames at the same place, and into the
  // array size 16.
  std::vector<float> Neck;
  // Row 1. A vector lets the file give fewer than three numbers: [1.5, -2] stays two values here
  // and becomes (1.5, -2, 0) in Triples().
  std::vector<float> Head;
  // Rows 2 to 5 are this member and the three _L members after it.
  std::vector<float> eye_1_1;
  std::vector<float> eye_6_1_L;
  std::vector<float> eye_5_1_L;
  std::vector<float> eye_L;
  // Rows 6 to 9 repeat the pattern of rows 2 to 5, so each _R member sits four rows after its _L
  // one: eye_L is row 5 and eye_R is row 9.
  std::vector<float> eye_1_2;
  std::vector<float> eye_6_1_R;
  std::vector<float> eye_5_1_R;
  std::vector<float> eye_R;
  // Row 10. From here on the members follow neither the alphabet nor the numbers in their names;
  // the table alone sets the order.
  std::vector<float> hairAll;
  std::vector<float> head_1_1;
  // Row 12. The capital H belongs to the JSON key and the table name, which the build check
  // compares letter by letter.
  std::vector<float> foreHead;
  std::vector<float> head_4_1;
  std::vector<float> nose_1_1;
  // Row 15, the last. Triples() has exactly one row per member, so a further member without a
  // larger array would be written past its end.
  std::vector<float> mouth_1_1;

  // One list serves both the JSON reader and Triples(), so keys and row numbers cannot drift
  // apart. It is constexpr because the static_assert in AvatarShape.cpp walks it during the build.
  static constexpr auto JsonMembers() {
    using J = Joint_Offset;
    // The build check compares the key strings only. A key paired with a neighbour's member
    // pointer would still compile and give one bone the numbers of another, so change both halves
    // of an entry together.
    return engine::json::Members(
        engine::json::Field("Neck", &J::Neck),
        engine::json::Field("Head", &J::Head),
        engine::json::Field("eye_1_1", &J::eye_1_1),
        engine::json::Field("eye_6_1_L", &J::eye_6_1_L),
        engine::json::Field("eye_5_1_L", &J::eye_5_1_L),
        engine::json::Field("eye_L", &J::eye_L),
        engine::json::Field("eye_1_2", &J::eye_1_2),
        engine::json::Field("eye_6_1_R", &J::eye_6_1_R),
        engine::json::Field("eye_5_1_R", &J::eye_5_1_R),
        engine::json::Field("eye_R", &J::eye_R),
        engine::json::Field("hairAll", &J::hairAll),
        engine::json::Field("head_1_1", &J::head_1_1),
        engine::json::Field("foreHead", &J::foreHead),
        engine::json::Field("head_4_1", &J::head_4_1),
        engine::json::Field("nose_1_1", &J::nose_1_1),
        engine::json::Field("mouth_1_1", &J::mouth_1_1));
  }

  // The x, y, z of each bone in table order, missing numbers as zeros.
  std::array<std::array<float, 3>, 16> Triples() const;
};

// Per shape, a weight in 0..1. The members are the face-shape table
// kFaceShapeNames (names/face_shapes.txt) in its order: the build checks it.
struct Blend_Shapes {
  // Index 0 of Weights(). A file with only "eye_2_1_stare": 0.4 gives 0.4 here and 0 in the other
  // 70 places, since each weight starts at 0 and an absent member leaves it so.
  float eye_2_1_stare = 0.0f;
  float eye_2_2_close = 0.0f;
  // Indices 2 to 7 run 3_1, 3_6, 3_2, 3_4, 3_5, 3_3. This is the table's order; sorting the
  // entries of JsonMembers() by number would fail the build check.
  float eye_3_1_upper_mid_eyelid = 0.0f;
  float eye_3_6_upper_outer_eyelid_min = 0.0f;
  float eye_3_2_upper_eyelid = 0.0f;
  float eye_3_4_upper_outer_eyelid_max = 0.0f;
  float eye_3_5_upper_inner_eyelid_min = 0.0f;
  float eye_3_3_upper_inner_eyelid_max = 0.0f;
  // Indices 8 to 13, here in rising order from 4_1 to 4_6.
  float eye_4_1_lower_eyelid_min = 0.0f;
  float eye_4_2_lower_eyelid_max = 0.0f;
  // Index 10. The capital I, also in the 4_5 member, is part of the key, while the upper eyelid
  // members spell it with a small one.
  float eye_4_3_lower_Inner_eyelid_max = 0.0f;
  float eye_4_4_lower_outer_eyelid_max = 0.0f;
  float eye_4_5_lower_Inner_eyelid_min = 0.0f;
  // Index 13. "outter" is the spelling of the key, as in the two eyebrow_4 members. With another
  // spelling here and in the table, files that use this key would no longer set the weight.
  float eye_4_6_lower_outter_eyelid_min = 0.0f;
  // Indices 14 to 24, with the numbers falling from 5_2 to 2_1. One more nose member,
  // nose_2_4_max, stands at index 69.
  float nose_5_2_bridge_min = 0.0f;
  float nose_5_1_bridge_max = 0.0f;
  // The min and max of a feature are two separate weights rather than one signed value, and
  // nothing in this record stops a file from setting both.
  float nose_4_1_wings_width_min = 0.0f;
  float nose_3_4_wings_width_max = 0.0f;
  float nose_3_3_wings_down = 0.0f;
  float nose_3_2_wings_up = 0.0f;
  float nose_3_1_tip_min = 0.0f;
  float nose_2_5_tip_max = 0.0f;
  float nose_2_3_tip_width_min = 0.0f;
  float nose_2_2_tip_down = 0.0f;
  float nose_2_1_tip_up = 0.0f;
  // Indices 25 to 34, falling from 4_2 to 1_1. The remaining eyebrow member, eyebrow_5_1_shorten,
  // is index 70.
  float eyebrow_4_2_outter_min = 0.0f;
  float eyebrow_4_1_outter_max = 0.0f;
  float eyebrow_3_2_mid_min = 0.0f;
  float eyebrow_3_1_mid_max = 0.0f;
  float eyebrow_2_2_inner_corner_min = 0.0f;
  float eyebrow_2_1_inner_corner_max = 0.0f;
  float eyebrow_1_4_spacing_max = 0.0f;
  float eyebrow_1_3_spacing_min = 0.0f;
  float eyebrow_1_2_up_min = 0.0f;
  float eyebrow_1_1_up_max = 0.0f;
  // Indices 35 to 50, sixteen weights falling from 5_4 to 2_1.
  float mouth_5_4_lip_upper_tubercles_max = 0.0f;
  float mouth_5_3_lip_upper_tubercles_min = 0.0f;
  float mouth_5_2_lip_tubercle_max = 0.0f;
  // Index 38. The key says "centural", while mouth_3_2 at index 45 says "centrual"; the two are
  // spelled apart in the data, so a search for one does not find the other.
  float mouth_5_1_lip_centural_tubercle_min = 0.0f;
  float mouth_4_4_width_max = 0.0f;
  float mouth_4_3_width_min = 0.0f;
  float mouth_4_2_corner_down = 0.0f;
  float mouth_4_1_corner_up = 0.0f;
  // Indices 43 to 46 share the key spelling "lowwer", unlike the eyelid members, which have
  // "lower".
  float mouth_3_4_lip_lowwer_tubercles_max = 0.0f;
  float mouth_3_3_lip_lowwer_tubercles_min = 0.0f;
  float mouth_3_2_lip_lowwer_centrual_tubercles_max = 0.0f;
  float mouth_3_1_lip_lowwer_thickness_min = 0.0f;
  float mouth_2_4_edge_upper_min = 0.0f;
  float mouth_2_3_edge_upper_max = 0.0f;
  // Indices 49 and 50. The inner capitals of CupidsBow count in the build check's comparison.
  float mouth_2_2_lip_upper_CupidsBow_min = 0.0f;
  float mouth_2_1_lip_upper_CupidsBow_max = 0.0f;
  // Indices 51 to 68, the longest run with eighteen weights, falling from 8_4 to 2_1.
  float head_8_4_face_jawLine_max = 0.0f;
  float head_8_3_face_jawLine_min = 0.0f;
  float head_8_2_earlobe_line_min = 0.0f;
  float head_8_1_earlobe_line_max = 0.0f;
  float head_7_4_jaw_backward = 0.0f;
  float head_7_3_jaw_forward = 0.0f;
  float head_7_2_chin_down = 0.0f;
  float head_7_1_chin_up = 0.0f;
  float head_6_2_chin_width_max = 0.0f;
  float head_6_1_chin_width_min = 0.0f;
  // Indices 61 and 62. The cheekBone pair right after it, 63 and 64, is separate and has its own
  // keys.
  float head_5_2_cheek_max = 0.0f;
  float head_5_1_cheek_min = 0.0f;
  float head_3_2_cheekBone_min = 0.0f;
  float head_3_1_cheekBone_max = 0.0f;
  float head_2_4_face_width_max = 0.0f;
  float head_2_3_face_width_min = 0.0f;
  float head_2_2_jaw_up = 0.0f;
  float head_2_1_jaw_down = 0.0f;
  // Index 69, away from the other nose members. Moving its entry in JsonMembers() next to
  // nose_2_5_tip_max would shift the indices from 22 to 68 by one and no longer match the table.
  float nose_2_4_max = 0.0f;
  // Index 70, the last of the 71 floats in Weights(). A new shape needs a member, a JsonMembers()
  // entry, a table name and a larger array in the same change.
  float eyebrow_5_1_shorten = 0.0f;

  // The reader finds members by these keys and Weights() numbers them by their position here, so
  // the position of an entry matters as much as its key.
  static constexpr auto JsonMembers() {
    using B = Blend_Shapes;
    // As with the bones, only keys are checked against the table: each must stand beside its own
    // member pointer, or a weight would silently move to another shape.
    return engine::json::Members(
        engine::json::Field("eye_2_1_stare", &B::eye_2_1_stare),
        engine::json::Field("eye_2_2_close", &B::eye_2_2_close),
        engine::json::Field("eye_3_1_upper_mid_eyelid", &B::eye_3_1_upper_mid_eyelid),
        engine::json::Field("eye_3_6_upper_outer_eyelid_min", &B::eye_3_6_upper_outer_eyelid_min),
        engine::json::Field("eye_3_2_upper_eyelid", &B::eye_3_2_upper_eyelid),
        engine::json::Field("eye_3_4_upper_outer_eyelid_max", &B::eye_3_4_upper_outer_eyelid_max),
        engine::json::Field("eye_3_5_upper_inner_eyelid_min", &B::eye_3_5_upper_inner_eyelid_min),
        engine::json::Field("eye_3_3_upper_inner_eyelid_max", &B::eye_3_3_upper_inner_eyelid_max),
        engine::json::Field("eye_4_1_lower_eyelid_min", &B::eye_4_1_lower_eyelid_min),
        engine::json::Field("eye_4_2_lower_eyelid_max", &B::eye_4_2_lower_eyelid_max),
        engine::json::Field("eye_4_3_lower_Inner_eyelid_max", &B::eye_4_3_lower_Inner_eyelid_max),
        engine::json::Field("eye_4_4_lower_outer_eyelid_max", &B::eye_4_4_lower_outer_eyelid_max),
        engine::json::Field("eye_4_5_lower_Inner_eyelid_min", &B::eye_4_5_lower_Inner_eyelid_min),
        engine::json::Field("eye_4_6_lower_outter_eyelid_min", &B::eye_4_6_lower_outter_eyelid_min),
        engine::json::Field("nose_5_2_bridge_min", &B::nose_5_2_bridge_min),
        engine::json::Field("nose_5_1_bridge_max", &B::nose_5_1_bridge_max),
        engine::json::Field("nose_4_1_wings_width_min", &B::nose_4_1_wings_width_min),
        engine::json::Field("nose_3_4_wings_width_max", &B::nose_3_4_wings_width_max),
        engine::json::Field("nose_3_3_wings_down", &B::nose_3_3_wings_down),
        engine::json::Field("nose_3_2_wings_up", &B::nose_3_2_wings_up),
        engine::json::Field("nose_3_1_tip_min", &B::nose_3_1_tip_min),
        engine::json::Field("nose_2_5_tip_max", &B::nose_2_5_tip_max),
        engine::json::Field("nose_2_3_tip_width_min", &B::nose_2_3_tip_width_min),
        engine::json::Field("nose_2_2_tip_down", &B::nose_2_2_tip_down),
        engine::json::Field("nose_2_1_tip_up", &B::nose_2_1_tip_up),
        engine::json::Field("eyebrow_4_2_outter_min", &B::eyebrow_4_2_outter_min),
        engine::json::Field("eyebrow_4_1_outter_max", &B::eyebrow_4_1_outter_max),
        engine::json::Field("eyebrow_3_2_mid_min", &B::eyebrow_3_2_mid_min),
        engine::json::Field("eyebrow_3_1_mid_max", &B::eyebrow_3_1_mid_max),
        engine::json::Field("eyebrow_2_2_inner_corner_min", &B::eyebrow_2_2_inner_corner_min),
        engine::json::Field("eyebrow_2_1_inner_corner_max", &B::eyebrow_2_1_inner_corner_max),
        engine::json::Field("eyebrow_1_4_spacing_max", &B::eyebrow_1_4_spacing_max),
        engine::json::Field("eyebrow_1_3_spacing_min", &B::eyebrow_1_3_spacing_min),
        engine::json::Field("eyebrow_1_2_up_min", &B::eyebrow_1_2_up_min),
        engine::json::Field("eyebrow_1_1_up_max", &B::eyebrow_1_1_up_max),
        engine::json::Field("mouth_5_4_lip_upper_tubercles_max", &B::mouth_5_4_lip_upper_tubercles_max),
        engine::json::Field("mouth_5_3_lip_upper_tubercles_min", &B::mouth_5_3_lip_upper_tubercles_min),
        engine::json::Field("mouth_5_2_lip_tubercle_max", &B::mouth_5_2_lip_tubercle_max),
        engine::json::Field("mouth_5_1_lip_centural_tubercle_min", &B::mouth_5_1_lip_centural_tubercle_min),
        engine::json::Field("mouth_4_4_width_max", &B::mouth_4_4_width_max),
        engine::json::Field("mouth_4_3_width_min", &B::mouth_4_3_width_min),
        engine::json::Field("mouth_4_2_corner_down", &B::mouth_4_2_corner_down),
        engine::json::Field("mouth_4_1_corner_up", &B::mouth_4_1_corner_up),
        engine::json::Field("mouth_3_4_lip_lowwer_tubercles_max", &B::mouth_3_4_lip_lowwer_tubercles_max),
        engine::json::Field("mouth_3_3_lip_lowwer_tubercles_min", &B::mouth_3_3_lip_lowwer_tubercles_min),
        engine::json::Field("mouth_3_2_lip_lowwer_centrual_tubercles_max", &B::mouth_3_2_lip_lowwer_centrual_tubercles_max),
        engine::json::Field("mouth_3_1_lip_lowwer_thickness_min", &B::mouth_3_1_lip_lowwer_thickness_min),
        engine::json::Field("mouth_2_4_edge_upper_min", &B::mouth_2_4_edge_upper_min),
        engine::json::Field("mouth_2_3_edge_upper_max", &B::mouth_2_3_edge_upper_max),
        engine::json::Field("mouth_2_2_lip_upper_CupidsBow_min", &B::mouth_2_2_lip_upper_CupidsBow_min),
        engine::json::Field("mouth_2_1_lip_upper_CupidsBow_max", &B::mouth_2_1_lip_upper_CupidsBow_max),
        engine::json::Field("head_8_4_face_jawLine_max", &B::head_8_4_face_jawLine_max),
        engine::json::Field("head_8_3_face_jawLine_min", &B::head_8_3_face_jawLine_min),
        engine::json::Field("head_8_2_earlobe_line_min", &B::head_8_2_earlobe_line_min),
        engine::json::Field("head_8_1_earlobe_line_max", &B::head_8_1_earlobe_line_max),
        engine::json::Field("head_7_4_jaw_backward", &B::head_7_4_jaw_backward),
        engine::json::Field("head_7_3_jaw_forward", &B::head_7_3_jaw_forward),
        engine::json::Field("head_7_2_chin_down", &B::head_7_2_chin_down),
        engine::json::Field("head_7_1_chin_up", &B::head_7_1_chin_up),
        engine::json::Field("head_6_2_chin_width_max", &B::head_6_2_chin_width_max),
        engine::json::Field("head_6_1_chin_width_min", &B::head_6_1_chin_width_min),
        engine::json::Field("head_5_2_cheek_max", &B::head_5_2_cheek_max),
        engine::json::Field("head_5_1_cheek_min", &B::head_5_1_cheek_min),
        engine::json::Field("head_3_2_cheekBone_min", &B::head_3_2_cheekBone_min),
        engine::json::Field("head_3_1_cheekBone_max", &B::head_3_1_cheekBone_max),
        engine::json::Field("head_2_4_face_width_max", &B::head_2_4_face_width_max),
        engine::json::Field("head_2_3_face_width_min", &B::head_2_3_face_width_min),
        engine::json::Field("head_2_2_jaw_up", &B::head_2_2_jaw_up),
        engine::json::Field("head_2_1_jaw_down", &B::head_2_1_jaw_down),
        engine::json::Field("nose_2_4_max", &B::nose_2_4_max),
        engine::json::Field("eyebrow_5_1_shorten", &B::eyebrow_5_1_shorten));
  }

  // The weights in table order.
  std::array<float, 71> Weights() const;
};

// The whole of config.json as three nested records. A default-constructed one holds empty bone
// arrays and zero weights, which is also what an empty JSON object leaves, so callers can flatten
// it without first asking what the file contained.
struct AvatarShape {
  // Has the same type as joint_offset, so the compiler does not notice when the two are swapped.
  // After Triples() both are plain 16 by 3 arrays, and the caller has to keep track of which is
  // which.
  Joint_Offset joint_rotation;
  Joint_Offset joint_offset;
  // Weights() copies these values as they were read, without clamping them to the 0..1 range.
  Blend_Shapes blend_shapes;

  // Each member type here has a JsonMembers() of its own, which describes the nested object:
  // {"joint_offset": {"Neck": [0, 0.1, 0]}} fills row 0 of joint_offset.Triples() and leaves the
  // rest at zero.
  static constexpr auto JsonMembers() {
    // The order of these three entries is not compared with a table and sets no index; only the
    // keys have to match the file.
    return engine::json::Members(engine::json::Field("joint_rotation", &AvatarShape::joint_rotation),
                                 engine::json::Field("joint_offset", &AvatarShape::joint_offset),
                                 engine::json::Field("blend_shapes", &AvatarShape::blend_shapes));
  }
};

// Parses config.json text. Fails with the reason when the text is not JSON,
// nests too deep, or has a member of the wrong type.
engine::Result<AvatarShape> ParseAvatarShape(std::string_view text);

}  // namespace tavo
