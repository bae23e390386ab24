package com.tavo.avatar.host;

/** The test host's face-driving callback interface (the module's default name). */
public interface FaceDrivingDataCallback {
    void OnAvatarFaceCallBack(String userId, float[] eulerAngles, float[] blendShapes);
}
