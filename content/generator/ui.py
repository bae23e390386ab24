"""UI templates: the name tag "player_name" and the panels (loading,
creator, chat room), as node trees whose widgets are components."""
from .model import Document, Node
from .scenes import component


def rect(node, anchor_min=(0.5, 0.5), anchor_max=(0.5, 0.5), pivot=(0.5, 0.5), position=(0.0, 0.0),
         size=(100.0, 100.0)):
    component(node, "RectTransform", vectors={"anchorMin": list(anchor_min) + [0.0],
                                              "anchorMax": list(anchor_max) + [0.0],
                                              "pivot": list(pivot) + [0.0],
                                              "anchoredPosition": list(position) + [0.0],
                                              "sizeDelta": list(size) + [0.0]})
    return node


def image(node, color, raycast=True):
    component(node, "Image", vectors={"color": list(color)}, numbers={"raycastTarget": 1 if raycast else 0,
                                                                     "fillAmount": 1.0})
    return node


def text(node, value, size=28, color=(1.0, 1.0, 1.0, 1.0), alignment=4):
    # alignment: 0..8 upper-left .. lower-right; 4 is middle centre.
    component(node, "Text", strings={"text": value}, numbers={"fontSize": size, "alignment": alignment, "wrap": 0},
              vectors={"color": list(color)})
    return node


def button(node, label, size, position, color, anchor=(0.5, 0.5), label_size=30):
    rect(node, anchor, anchor, (0.5, 0.5), position, size)
    image(node, color)
    component(node, "Button", numbers={"interactable": 1})
    t = Node("Text")
    rect(t, (0.0, 0.0), (1.0, 1.0), (0.5, 0.5), (0.0, 0.0), (0.0, 0.0))
    text(t, label, label_size)
    node.add(t)
    return node


def name_tag():
    """"player_name": a tag over a seated player's head: a voice indicator
    (three bars, lit by level, shown while the player speaks), the name, and
    the close-up button; the module sizes the tag to its name (the name box
    stretches, the rest keeps its width) and drops the leader line from it
    when the tag had to rise above its neighbours."""
    left, voice_w, spacing, focus_w, right = 8.0, 18.0, 6.0, 44.0, 4.0
    chrome_left = left + voice_w + spacing
    chrome_right = spacing + focus_w + right
    root = Node("player_name")
    rect(root, size=(160.0, 40.0))
    image(root, (0.05, 0.06, 0.1, 0.62))
    component(root, "Button", numbers={"interactable": 1})
    leader = Node("Leader")
    rect(leader, (0.5, 0.0), (0.5, 0.0), (0.5, 1.0), (0.0, 0.0), (2.0, 0.0))
    image(leader, (1.0, 1.0, 1.0, 0.75), raycast=False)
    root.add(leader)
    name = Node("Name")
    rect(name, (0.0, 0.0), (1.0, 1.0), (0.5, 0.5), ((chrome_left - chrome_right) / 2.0, 0.0),
         (-(chrome_left + chrome_right), -4.0))
    text(name, "", 22)
    root.add(name)
    voice = Node("Voice")
    rect(voice, (0.0, 0.5), (0.0, 0.5), (0.5, 0.5), (left + voice_w / 2.0, 0.0), (voice_w, 22.0))
    image(voice, (0.0, 0.0, 0.0, 0.0), raycast=False)
    for k, height in enumerate((8.0, 14.0, 20.0)):
        bar = Node("Bar%d" % (k + 1))
        rect(bar, (0.5, 0.0), (0.5, 0.0), (0.5, 0.0), (-6.0 + 6.0 * k, 1.0), (4.0, height))
        image(bar, (0.3, 0.9, 0.45, 1.0), raycast=False)
        voice.add(bar)
    root.add(voice)
    focus = Node("FocusButton")
    button(focus, "特写", (focus_w, 30.0), (-(right + focus_w / 2.0), 0.0), (0.22, 0.48, 0.92, 0.95),
           anchor=(1.0, 0.5), label_size=18)
    root.add(focus)
    return root


def loading_panel():
    root = Node("LoadingPanel")
    rect(root, (0.0, 0.0), (1.0, 1.0), size=(0.0, 0.0))
    image(root, (0.06, 0.07, 0.1, 0.92))
    component(root, "LoadingPanel")
    slider = Node("Slider")
    rect(slider, (0.5, 0.2), (0.5, 0.2), size=(520.0, 24.0))
    image(slider, (0.2, 0.22, 0.28, 1.0), raycast=False)
    fill = Node("Fill")
    rect(fill, (0.0, 0.0), (1.0, 1.0), size=(0.0, 0.0))
    image(fill, (0.35, 0.7, 1.0, 1.0), raycast=False)
    slider.add(fill)
    component(slider, "Slider", numbers={"minValue": 0.0, "maxValue": 1.0, "value": 0.0, "interactable": 0},
              nodes={"fillRect": ["LoadingPanel/Slider/Fill"]})
    root.add(slider)
    label = Node("Text")
    rect(label, (0.5, 0.2), (0.5, 0.2), position=(0.0, 48.0), size=(300.0, 50.0))
    text(label, "0%", 32)
    root.add(label)
    return root


def creator_panel():
    root = Node("CreatePlayerPanel")
    rect(root, (0.0, 0.0), (1.0, 1.0), size=(0.0, 0.0))
    ok = Node("ConfirmButton")
    button(ok, "确定", (260.0, 88.0), (150.0, 140.0), (0.2, 0.55, 0.95, 1.0), anchor=(0.5, 0.0))
    root.add(ok)
    cancel = Node("CancelButton")
    button(cancel, "取消", (260.0, 88.0), (-150.0, 140.0), (0.35, 0.37, 0.42, 1.0), anchor=(0.5, 0.0))
    root.add(cancel)
    return root


def chat_room_panel():
    root = Node("ChatRoomPanel")
    rect(root, (0.0, 0.0), (1.0, 1.0), size=(0.0, 0.0))
    mute = Node("MuteButton")
    button(mute, "静音", (200.0, 80.0), (-130.0, 120.0), (0.15, 0.16, 0.2, 0.85), anchor=(1.0, 0.0))
    root.add(mute)
    return root


PANELS = {"LoadingPanel": loading_panel, "CreatePlayerPanel": creator_panel, "ChatRoomPanel": chat_room_panel}


def ui_document():
    roots = [name_tag()] + [make() for make in PANELS.values()]
    return Document("UI", roots)
