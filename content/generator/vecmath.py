"""Small vector and quaternion helpers on tuples (glTF conventions)."""
import math


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def normalize(a):
    n = length(a)
    if n < 1e-12:
        return (0.0, 0.0, 0.0)
    return (a[0] / n, a[1] / n, a[2] / n)


def lerp(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)


def clamp(x, lo, hi):
    return lo if x < lo else hi if x > hi else x


def smoothstep(e0, e1, x):
    """0 below e0, 1 above e1 (e0 > e1 reverses the ramp), smooth between."""
    if e0 == e1:
        return 1.0 if x >= e0 else 0.0
    t = clamp((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def band(x, lo, hi, soft):
    """1 inside [lo, hi], falling smoothly to 0 over `soft` outside."""
    if soft <= 0.0:
        return 1.0 if lo <= x <= hi else 0.0
    if x < lo:
        return smoothstep(lo - soft, lo, x)
    if x > hi:
        return 1.0 - smoothstep(hi, hi + soft, x)
    return 1.0


def bump(x, centre, radius):
    """A smooth bump: 1 at the centre, 0 at `radius` and beyond."""
    d = abs(x - centre) / radius
    if d >= 1.0:
        return 0.0
    return (1.0 - d * d) ** 2


# Quaternions are (x, y, z, w), as glTF stores them.

def quat_axis_angle(axis, degrees):
    ax = normalize(axis)
    h = math.radians(degrees) * 0.5
    s = math.sin(h)
    return (ax[0] * s, ax[1] * s, ax[2] * s, math.cos(h))


def quat_mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz)


def quat_euler(x, y, z):
    """Rotation by x about X, then y about Y, then z about Z (degrees, fixed axes)."""
    qx = quat_axis_angle((1, 0, 0), x)
    qy = quat_axis_angle((0, 1, 0), y)
    qz = quat_axis_angle((0, 0, 1), z)
    return quat_normalize(quat_mul(qz, quat_mul(qy, qx)))


def quat_normalize(q):
    n = math.sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3])
    return (q[0] / n, q[1] / n, q[2] / n, q[3] / n)


def quat_rotate(q, v):
    x, y, z, w = q
    # v' = q v q*
    ix = w * v[0] + y * v[2] - z * v[1]
    iy = w * v[1] + z * v[0] - x * v[2]
    iz = w * v[2] + x * v[1] - y * v[0]
    iw = -x * v[0] - y * v[1] - z * v[2]
    return (ix * w + iw * -x + iy * -z - iz * -y,
            iy * w + iw * -y + iz * -x - ix * -z,
            iz * w + iw * -z + ix * -y - iy * -x)


def quat_look(forward, up=(0.0, 1.0, 0.0)):
    """The rotation that turns +Z to `forward` with +Y as close to `up` as it goes.

    glTF cameras look along their -Z; use quat_camera_look for them.
    """
    f = normalize(forward)
    r = normalize(cross(up, f))
    if length(r) < 1e-9:
        r = (1.0, 0.0, 0.0)
    u = cross(f, r)
    # Columns r, u, f form the rotation matrix.
    m00, m01, m02 = r[0], u[0], f[0]
    m10, m11, m12 = r[1], u[1], f[1]
    m20, m21, m22 = r[2], u[2], f[2]
    tr = m00 + m11 + m22
    if tr > 0:
        s = math.sqrt(tr + 1.0) * 2
        q = ((m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25 * s)
    elif m00 > m11 and m00 > m22:
        s = math.sqrt(1.0 + m00 - m11 - m22) * 2
        q = (0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s)
    elif m11 > m22:
        s = math.sqrt(1.0 + m11 - m00 - m22) * 2
        q = ((m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s)
    else:
        s = math.sqrt(1.0 + m22 - m00 - m11) * 2
        q = ((m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s)
    return quat_normalize(q)


def quat_camera_look(forward, up=(0.0, 1.0, 0.0)):
    """The rotation of a glTF camera (it looks along its -Z) that looks along `forward`."""
    return quat_look(mul(forward, -1.0), up)


def mat4_identity():
    return [1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0]


def mat4_trs(t, q, s):
    """Column-major 4x4 of translation, rotation, scale (glTF layout)."""
    x, y, z, w = q
    xx, yy, zz = x * x, y * y, z * z
    xy, xz, yz = x * y, x * z, y * z
    wx, wy, wz = w * x, w * y, w * z
    return [(1 - 2 * (yy + zz)) * s[0], 2 * (xy + wz) * s[0], 2 * (xz - wy) * s[0], 0.0,
            2 * (xy - wz) * s[1], (1 - 2 * (xx + zz)) * s[1], 2 * (yz + wx) * s[1], 0.0,
            2 * (xz + wy) * s[2], 2 * (yz - wx) * s[2], (1 - 2 * (xx + yy)) * s[2], 0.0,
            t[0], t[1], t[2], 1.0]


def mat4_mul(a, b):
    """a * b, column-major."""
    r = [0.0] * 16
    for c in range(4):
        for row in range(4):
            r[c * 4 + row] = (a[0 * 4 + row] * b[c * 4 + 0] + a[1 * 4 + row] * b[c * 4 + 1] +
                              a[2 * 4 + row] * b[c * 4 + 2] + a[3 * 4 + row] * b[c * 4 + 3])
    return r


def mat4_point(m, p):
    return (m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12],
            m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14])


def mat4_dir(m, d):
    return (m[0] * d[0] + m[4] * d[1] + m[8] * d[2],
            m[1] * d[0] + m[5] * d[1] + m[9] * d[2],
            m[2] * d[0] + m[6] * d[1] + m[10] * d[2])


def mat4_inverse_affine(m):
    """Inverse of an affine column-major matrix."""
    a, b, c = m[0], m[4], m[8]
    d, e, f = m[1], m[5], m[9]
    g, h, i = m[2], m[6], m[10]
    det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g)
    inv = 1.0 / det
    r00 = (e * i - f * h) * inv
    r01 = (c * h - b * i) * inv
    r02 = (b * f - c * e) * inv
    r10 = (f * g - d * i) * inv
    r11 = (a * i - c * g) * inv
    r12 = (c * d - a * f) * inv
    r20 = (d * h - e * g) * inv
    r21 = (b * g - a * h) * inv
    r22 = (a * e - b * d) * inv
    tx, ty, tz = m[12], m[13], m[14]
    return [r00, r10, r20, 0.0,
            r01, r11, r21, 0.0,
            r02, r12, r22, 0.0,
            -(r00 * tx + r01 * ty + r02 * tz),
            -(r10 * tx + r11 * ty + r12 * tz),
            -(r20 * tx + r21 * ty + r22 * tz), 1.0]
