"""The names the avatar module looks up: expression and face-shape tables,
face bones, body pieces, part and clip names."""

BLEND_SHAPE_PREFIX = "blendShape1."

# The host's weight vector order (51 names).
EXPRESSIONS = [
    "eyeBlink_L", "eyeLookDown_L", "eyeLookIn_L", "eyeLookOut_L", "eyeLookUp_L", "eyeSquint_L", "eyeWide_L",
    "eyeBlink_R", "eyeLookDown_R", "eyeLookIn_R", "eyeLookOut_R", "eyeLookUp_R", "eyeSquint_R", "eyeWide_R",
    "jawForward", "jawLeft", "jawRight", "jawOpen", "mouthClose", "mouthFunnel", "mouthPucker", "mouthLeft",
    "mouthRight", "mouthSmile_L", "mouthSmile_R", "mouthFrown_R", "mouthFrown_L", "mouthDimple_L",
    "mouthDimple_R", "mouthStretch_L", "mouthStretch_R", "mouthRollLower", "mouthRollUpper", "mouthShrugLower",
    "mouthShrugUpper", "mouthPress_L", "mouthPress_R", "mouthLowerDown_L", "mouthLowerDown_R", "mouthUpperUp_L",
    "mouthUpperUp_R", "browDown_L", "browDown_R", "browInnerUp", "browOuterUp_L", "browOuterUp_R", "cheekPuff",
    "cheekSquint_L", "cheekSquint_R", "noseSneer_L", "noseSneer_R",
]

# The face-shape weights of config.json (71 names, in file order).
FACE_SHAPES = [
    "eye_2_1_stare", "eye_2_2_close", "eye_3_1_upper_mid_eyelid", "eye_3_6_upper_outer_eyelid_min",
    "eye_3_2_upper_eyelid", "eye_3_4_upper_outer_eyelid_max", "eye_3_5_upper_inner_eyelid_min",
    "eye_3_3_upper_inner_eyelid_max", "eye_4_1_lower_eyelid_min", "eye_4_2_lower_eyelid_max",
    "eye_4_3_lower_Inner_eyelid_max", "eye_4_4_lower_outer_eyelid_max", "eye_4_5_lower_Inner_eyelid_min",
    "eye_4_6_lower_outter_eyelid_min", "nose_5_2_bridge_min", "nose_5_1_bridge_max", "nose_4_1_wings_width_min",
    "nose_3_4_wings_width_max", "nose_3_3_wings_down", "nose_3_2_wings_up", "nose_3_1_tip_min", "nose_2_5_tip_max",
    "nose_2_3_tip_width_min", "nose_2_2_tip_down", "nose_2_1_tip_up", "eyebrow_4_2_outter_min",
    "eyebrow_4_1_outter_max", "eyebrow_3_2_mid_min", "eyebrow_3_1_mid_max", "eyebrow_2_2_inner_corner_min",
    "eyebrow_2_1_inner_corner_max", "eyebrow_1_4_spacing_max", "eyebrow_1_3_spacing_min", "eyebrow_1_2_up_min",
    "eyebrow_1_1_up_max", "mouth_5_4_lip_upper_tubercles_max", "mouth_5_3_lip_upper_tubercles_min",
    "mouth_5_2_lip_tubercle_max", "mouth_5_1_lip_centural_tubercle_min", "mouth_4_4_width_max",
    "mouth_4_3_width_min", "mouth_4_2_corner_down", "mouth_4_1_corner_up", "mouth_3_4_lip_lowwer_tubercles_max",
    "mouth_3_3_lip_lowwer_tubercles_min", "mouth_3_2_lip_lowwer_centrual_tubercles_max",
    "mouth_3_1_lip_lowwer_thickness_min", "mouth_2_4_edge_upper_min", "mouth_2_3_edge_upper_max",
    "mouth_2_2_lip_upper_CupidsBow_min", "mouth_2_1_lip_upper_CupidsBow_max", "head_8_4_face_jawLine_max",
    "head_8_3_face_jawLine_min", "head_8_2_earlobe_line_min", "head_8_1_earlobe_line_max", "head_7_4_jaw_backward",
    "head_7_3_jaw_forward", "head_7_2_chin_down", "head_7_1_chin_up", "head_6_2_chin_width_max",
    "head_6_1_chin_width_min", "head_5_2_cheek_max", "head_5_1_cheek_min", "head_3_2_cheekBone_min",
    "head_3_1_cheekBone_max", "head_2_4_face_width_max", "head_2_3_face_width_min", "head_2_2_jaw_up",
    "head_2_1_jaw_down", "nose_2_4_max", "eyebrow_5_1_shorten",
]

# The face bones of config.json, in file order.
FACE_BONES = [
    "Neck", "Head", "eye_1_1", "eye_6_1_L", "eye_5_1_L", "eye_L", "eye_1_2", "eye_6_1_R", "eye_5_1_R", "eye_R",
    "hairAll", "head_1_1", "foreHead", "head_4_1", "nose_1_1", "mouth_1_1",
]

# Body pieces that are never merged.
HIDE_MAP = [
    "Chest01", "Hip01", "ArmR01", "ArmR02", "ArmR03", "ArmL01", "ArmL02", "ArmL03", "LegR01", "LegR02", "LegR03",
    "LegR04", "FootR", "LegL01", "LegL02", "LegL03", "LegL04", "FootL",
]
# Body pieces that are merged into one mesh.
MERGED_PIECES = ["Neck01", "HandL", "HandR"]

HEAD_PATH = "root/Hips/Spine/Spine1/Spine2/Neck/Head"

PART_HEAD = "head"
PART_BODY = "BodyCull"
FACE_MATERIAL = "face_sss_m"
BODY_MATERIAL = "body_sss_m"

SKIN_SHADER = "Skin_SSS"
SKIN_SHADER_BUNDLE = "skin_sss"
SCENE_SHADER = "SceneLitLux"
SCENE_SHADER_BUNDLE = "scenelitlux"

CLIP_IDLE = {1: "ani_idle_male", 2: "ani_idle_female"}
CLIP_SIT = {1: ["ani_sit%02d_male" % i for i in range(1, 7)], 2: ["ani_sit%02d_female" % i for i in range(1, 7)]}
CLIP_PHOTO = ["ani_photo%02d" % i for i in range(1, 7)]
ALL_CLIPS = [CLIP_IDLE[1], CLIP_IDLE[2]] + CLIP_SIT[1] + CLIP_SIT[2] + CLIP_PHOTO
PLAYER_CONTROLLER = "PlayerAnimator"

CAPSULE_OPEN_STATE = "ani002"
CAPSULE_CLOSED_STATE = "ani001"
