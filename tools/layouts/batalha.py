#!/usr/bin/env python3
"""Writes assets/scenes/Batalha.json: the hunting ground and the battle screen.

The scene is data; this script only saves typing its repetitive parts (scenery, buttons).
Run: python3 tools/layouts/batalha.py assets
"""
import json
import math
import random
import sys


def rect(amin, amax, size=(0, 0), pos=None, pivot=None):
    r = {"anchorMin": list(amin), "anchorMax": list(amax), "sizeDelta": list(size)}
    if pos:
        r["anchoredPosition"] = list(pos)
    if pivot:
        r["pivot"] = list(pivot)
    return r


STRETCH = {"stretch": True}


def image(**fields):
    c = {"type": "Image"}
    c.update(fields)
    return c


def text(value, size, color="#FFFFFFFF", **fields):
    c = {"type": "Text", "text": value, "fontSize": size, "color": color}
    c.update(fields)
    return c


def ui(name, r, components=(), children=(), active=True):
    o = {"name": name, "rect": r, "components": list(components), "children": list(children)}
    if not active:
        o["active"] = False
    return o


def world(name, pos, components=(), children=(), scale=None):
    t = {"position": list(pos)}
    if scale:
        t["scale"] = list(scale)
    return {"name": name, "transform": t, "components": list(components),
            "children": list(children)}


def sprite(path, order=0, **fields):
    c = {"type": "SpriteRenderer", "sprite": path, "sortingOrder": order}
    c.update(fields)
    return c


def bar(name, r, color, back="#00000088"):
    return ui(name, r, [image(color=back, raycastTarget=False)], [
        ui("green", STRETCH, [image(color=color, imageType=3, fillMethod=0, fillAmount=1,
                                   raycastTarget=False)])])


# The start and its surroundings, placed by hand.
NEAR_START = [("tree", (-6, 5)), ("tree", (7, 8)), ("tree", (-9, -7)), ("tree", (10, -4)),
              ("bush", (-3, 7)), ("bush", (5, -9)), ("bush", (9, 2)), ("bush", (-8, -1)),
              ("rock", (3, -7)), ("rock", (-5, -10)), ("flowers", (-2, -7)), ("flowers", (6, 5)),
              ("flowers", (-7, 3)), ("flowers", (-10, -11)), ("flowers", (8, -11))]

# Kept free: the start, the clearing at (0, 12) for the boss portal, the roads and the ponds
# (MapGround, hunt/map_ground.cpp, draws them on the ground).
PONDS = [((-26, 6), (8, 5.5)), ((27, -7), (6, 4.5)), ((8, 36), (5, 4))]


def free(x, y):
    if math.hypot(x, y - 12) < 6.5 or math.hypot(x, y) < 5:
        return False
    if abs(x - 2 * math.sin(y / 9)) < 2.6 or abs(y + 4 - 2 * math.sin(x / 11)) < 2.6:
        return False
    return all(math.hypot((x - cx) / rx, (y - cy) / ry) > 1.45 for (cx, cy), (rx, ry) in PONDS)


def scenery():
    """The hand-placed things near the start, then woods, rocks and flowers over the map."""
    placed = list(NEAR_START)
    pick = random.Random(20)
    # Woods grow thicker toward the edges; rocks and flowers anywhere.
    while len(placed) < 260:
        x, y = pick.uniform(-49, 49), pick.uniform(-49, 49)
        edge = max(abs(x), abs(y)) / 50
        kind = pick.choices(["tree", "bush", "rock", "flowers"], [2 + 4 * edge, 2, 1.2, 2])[0]
        if free(x, y) and all(math.hypot(x - px, y - py) > 1.6 for _, (px, py) in placed):
            placed.append((kind, (round(x, 2), round(y, 2))))
    return placed


# Things the player can use near the start: a tap on the bubble over the nearest one (or Space)
# shows its note.
THINGS = [("sign 0", "sign", "", "Bem-vindo à Caçada! Ande até uma gosma para lutar. Na batalha, "
           "toque bem rápido no seu poder para atacar.", (-2.2, -1.5)),
          ("chest 0", "chest", "Battle/Things/chest_open", "Dentro do baú há um bilhete: "
           "\"Alterne duas cores, como vermelho, azul, vermelho, azul, e o seu poder fica mais "
           "forte!\"", (4, -3)),
          ("sign 1", "sign", "", "Cuidado! As gosmas escuras lá fora são muito fortes, e as mais "
           "fortes correm atrás de você. Volte quando tiver mais poder.", (-7.2, -8.4))]


def world_root():
    # The whole 100 x 100 map's ground: one grid mesh of tiles.
    children = [world("Ground", (0, 0, 0), [{"type": "MapGround", "cellSize": 1}])]
    for i, (kind, (x, y)) in enumerate(scenery()):
        children.append(world(f"{kind} {i}", (x, y, 0), [sprite("Battle/Ground/" + kind)]))
    # The monsters are spawned here when the map starts (ten, in the four corner regions).
    children.append(world("AllEnemies", (0, 0, 0)))
    for i, (name, art, opened, message, (x, y)) in enumerate(THINGS):
        children.append(world(name, (x, y, 0), [
            sprite("Battle/Things/" + art),
            {"type": "InteractableWithIcon", "range": 0.8, "icon": "@glow"},
            {"type": "HuntNote", "message": message, "openedSprite": opened}], [
            world("glow", (0, -0.55, 0), [sprite("Battle/Things/glow", -1)]),
            # Where the player's reach (0.8 + the player's 0.5) ends, for whoever edits the map.
            world("reach", (0, 0, 0), [sprite("Battle/Things/gizmo", -2), {"type": "SpriteGizmo"}],
                  scale=(2.6, 2.6, 1))]))
    children.append(world("Player", (0, -1.5, 0), [
        {"type": "CircleCollider2D", "radius": 0.4, "layer": 1, "mask": 4},
        {"type": "HuntPlayer", "moveSpeed": 2, "allEnemies": "@/World/AllEnemies",
         "huntTimeText": "@/Canvas/Overlay/hunt time", "backButton": "@/Canvas/Overlay/back", "elements": "@/Canvas/Overlay/Elements",
         "interactableIcon": "@/Canvas/Overlay/interact", "interactableRangeAdd": 0.5,
         "fighter": "@/World/Player"},
        {"type": "BattlerAnimator", "animator": "@sprite", "picture": "@sprite", "hpHolder": "@hp",
         "hpBar": "@hp/fill"}], [
        world("sprite", (0, 0, 0), [
            sprite("Battle/Ground/player", 1),
            {"type": "Animator", "states": ["idle", "walk"], "lengths": [1.4, 0.32],
             "loops": [1, 1],
             "tracks": ["localScale 0=1,1 0.7=1.03,0.97 1.4=1,1",
                        "localScale 0=1,1 0.16=0.95,1.06 0.32=1,1"]}], [
            # The player's own avatar (its 256 x 320 pieces at the wizard's height) is mounted
            # on "parts" and drawn as one, its layers in order; the wizard stands in without one.
            world("avatar", (0, 0, 0), [{"type": "SortingGroup", "sortingOrder": 1}], [
                world("parts", (0, 0, 0), [], [world("body", (0, 0, 0), [sprite("Avatar/blank")])]),
                world("auras", (0, 0, 0))], scale=(0.44, 0.44, 1))]),
        world("hp", (0, 0.9, 0), [sprite("Battle/Things/bar_back", 5)], [
            world("fill", (0, 0, 0), [sprite("Battle/Things/bar_fill", 6, color="#59D86BFF")])]),
    ]))
    return {"name": "World", "transform": {"position": [0, 0, 0]}, "children": children,
            "components": [{"type": "scr_scene_map", "nightFade": "@/Main Camera/Night", "dayOffset": 0,
                            "potion": "@/Canvas/Overlay/Potion",
                            "playerAvatar": "@/World/Player/sprite/avatar"}]}


def power_button(name, r, element):
    return ui(name, r, [], [ui("canvas2", STRETCH, [], [
        ui("charge", STRETCH, [image(sprite="Effects/ring", color="#FFFFFFFF", imageType=3,
                                     fillMethod=4, fillOrigin=2, fillAmount=0,
                                     raycastTarget=False)]),
        ui("image", rect((0.12, 0.12), (0.88, 0.88)),
           [image(sprite=f"Battle/Powers/{element}", preserveAspect=True), {"type": "Button"}])])])


def overlay():
    return ui("Overlay", STRETCH, [], [
        ui("top", rect((0, 0.93), (1, 1)), [image(color="#1B1440CC", raycastTarget=False)], [
            ui("title", rect((0.25, 0), (0.75, 1)), [text("Caçada", 34, fontStyle=1)])]),
        ui("back", rect((0.02, 0.94), (0.24, 0.99)), [image(color="#F0524FFF"), {"type": "Button"}],
           [ui("Text", STRETCH, [text("Voltar", 28, fontStyle=1)])]),
        ui("hunt time", rect((0.76, 0.94), (0.98, 0.99)), [text("00:00:00", 24, "#FFE27AFF",
                                                                   alignment="MiddleRight")]),
        ui("Potion", rect((0.83, 0.1), (0.97, 0.18)), [image(sprite="Battle/Things/potion",
                                                              preserveAspect=True),
                                                        {"type": "Button"}], [
            ui("Text", rect((0.55, 0), (1.1, 0.4)), [text("0", 26, fontStyle=1),
                                                     {"type": "Shadow", "effectColor": "#000000CC",
                                                      "effectDistance": [2, -2]}])]),
        # The hint leaves the bottom right corner to the settings button ("Ajustes").
        ui("hint", rect((0.04, 0.02), (0.73, 0.09)), [image(color="#1B144099", raycastTarget=False)], [
            ui("Text", rect((0.03, 0), (0.97, 1)),
               [text("Ande até uma gosma para lutar: setas, WASD ou segure o dedo na direção. "
                     "Toque no ! para ler placas e abrir baús (ou aperte Espaço).", 24,
                     resizeTextForBestFit=True, resizeTextMinSize=14, resizeTextMaxSize=24)])]),
        # Placed over the nearest thing to use, its tail pointing down at it.
        ui("interact", rect((0, 0), (0, 0), (92, 102), pivot=(0.5, 0)),
           [image(sprite="Battle/Things/interact", preserveAspect=True), {"type": "Button"},
            {"type": "Animator", "states": ["pulse"], "lengths": [0.9],
             "tracks": ["localScale 0=1,1 0.45=1.12,1.12 0.9=1,1"]}], active=False),
        elements_panel(),
        {"name": "settings", "prefab": "Prefabs/pref_settings"},
    ])


ELEMENTS = "/Canvas/Overlay/Elements"


def element_choice(element, label, x):
    """One card of the power choice: a toggle whose first child, the "Novo!" tag, marks a power
    still to pick; "owned" marks one the player has already."""
    return ui(str(element), rect((x, 0.02), (x + 0.26, 1)), [
        {"type": "Toggle", "isOn": False, "graphic": "@selected", "targetGraphic": "@card",
         "group": f"@{ELEMENTS}/container"}], [
        ui("marker", rect((0.18, 0.89), (0.82, 1)), [image(color="#FFC83DFF", raycastTarget=False)],
           [ui("Text", STRETCH, [text("Novo!", 20, "#2A2060FF", fontStyle=1, raycastTarget=False)])]),
        ui("selected", rect((-0.05, -0.035), (1.05, 0.895)),
           [image(color="#FFE27AFF", raycastTarget=False)]),
        ui("card", rect((0, 0), (1, 0.86)), [image(color="#4A3D8FFF")]),
        ui("image", rect((0.12, 0.36), (0.88, 0.84)),
           [image(sprite=f"Battle/Powers/{element}", preserveAspect=True, raycastTarget=False)]),
        ui("label", rect((0, 0.17), (1, 0.34)), [text(label, 26, fontStyle=1, raycastTarget=False)]),
        ui("owned", rect((0, 0.02), (1, 0.16)),
           [text("Já é seu", 20, "#9FE8A6FF", raycastTarget=False)], active=False)])


def elements_panel():
    choices = [element_choice(element, label, 0.06 + i * 0.31)
               for i, (element, label) in enumerate([(1, "Fogo"), (2, "Natureza"), (4, "Água")])]
    return ui("Elements", rect((0.05, 0.25), (0.95, 0.69)),
              [image(color="#2A2060EE"), {"type": "HuntElementChoice", "container": "@container",
                                           "hint": "@hint", "confirm": "@confirm"}], [
                  ui("title", rect((0.04, 0.85), (0.96, 0.97)),
                     [text("Escolha o seu poder", 34, fontStyle=1)]),
                  ui("hint", rect((0.04, 0.72), (0.96, 0.85)),
                     [text("", 24, "#FFE27AFF", resizeTextForBestFit=True, resizeTextMinSize=16,
                           resizeTextMaxSize=24)]),
                  # Digits 1 to 3 pick a card as a tap does.
                  ui("container", rect((0, 0.21), (1, 0.71)),
                     [{"type": "ToggleGroup", "allowSwitchOff": True}, {"type": "ToggleKeys"}],
                     choices),
                  ui("confirm", rect((0.27, 0.04), (0.73, 0.17)),
                     [image(color="#2E8540FF"),
                      {"type": "Button", "interactable": False,
                       "targetGraphic": f"@{ELEMENTS}/confirm"},
                      {"type": "KeyButton", "key": "Return"}],
                     [ui("Text", STRETCH, [text("Confirmar", 28, fontStyle=1)])])], active=False)


def battle_ui():
    enemy = ui("enemy", rect((0.5, 0.69), (0.5, 0.69), (300, 300)), [], [
        ui("sprite", STRETCH, [image(sprite="Battle/Slimes/slime_green", preserveAspect=True,
                                     raycastTarget=False)], [
            ui("power", rect((0.85, 0.85), (0.85, 0.85), (84, 84)), [], [
                ui("image", STRETCH, [image(sprite="Battle/Powers/2", raycastTarget=False)])])]),
        bar("hp", rect((0.1, 1.02), (0.9, 1.08)), "#59D86BFF"),
    ])
    player = ui("player", rect((0.5, 0.3), (0.5, 0.3), (240, 240)), [], [
        # The player's own avatar is mounted on "parts"; the wizard stands in without one.
        ui("Avatar Image", STRETCH, [], [
            ui("wizard", STRETCH, [image(sprite="Battle/Ground/player", preserveAspect=True,
                                         raycastTarget=False)]),
            ui("parts", STRETCH, [], [ui("body", STRETCH, [image(sprite="Avatar/blank",
                                                                 preserveAspect=True,
                                                                 raycastTarget=False)])]),
            ui("auras", STRETCH)]),
        ui("charge", rect((0.5, 0.5), (0.5, 0.5), (10, 10)), [
            {"type": "ParticleSystem", "sprite": "Effects/spark", "startLifetime": 0.6,
             "startSpeed": 260, "startSize": 26, "endSize": 0, "gravity": [0, 0],
             "startColor": [1, 0.95, 0.6, 1], "endColor": [1, 0.6, 1, 0], "maxParticles": 80}]),
        bar("hp", rect((0.05, -0.1), (0.95, -0.04)), "#59D86BFF"),
    ])
    template = ui("template", rect((0, 0), (0, 0), (80, 80)), [image(sprite="Battle/Powers/1",
                                                                      raycastTarget=False)], [
        ui("ring", rect((-0.2, -0.2), (1.2, 1.2)), [image(sprite="Effects/ring", color="#FFFFFF88",
                                                         raycastTarget=False)]),
        ui("spark", rect((-0.4, -0.4), (1.4, 1.4)), [image(sprite="Effects/spark", color="#FFF6C0FF",
                                                          raycastTarget=False)], active=False),
        ui("number", STRETCH, [text("0", 30, fontStyle=1, raycastTarget=False),
                                {"type": "Shadow", "effectColor": "#000000AA",
                                 "effectDistance": [2, -2]}]),
    ], active=False)
    # The places the floating power icons drift to (read by the controller, then removed).
    marks = [ui(f"mark {i}", rect((x - 0.06, y - 0.03), (x + 0.06, y + 0.03)))
             for i, (x, y) in enumerate([(0.14, 0.45), (0.86, 0.45), (0.12, 0.58), (0.88, 0.58),
                                         (0.22, 0.34), (0.78, 0.34), (0.32, 0.5), (0.68, 0.5),
                                         (0.36, 0.4), (0.64, 0.4)])]
    floating = ui("floating", rect((0.44, 0.16), (0.56, 0.22)), [
        image(sprite="Battle/Powers/0", preserveAspect=True), {"type": "Button"},
        {"type": "scr_battle_power_many"}], active=False)
    locations = ui("power locations", STRETCH, [], marks + [floating])
    buttons = ui("power buttons", rect((0, 0.02), (1, 0.14)), [], [
        ui("main", STRETCH, [], [power_button(f"power{i}", rect((0.03 + i * 0.235, 0), (0.23 + i * 0.235, 1)),
                                              e) for i, e in enumerate([1, 2, 4])]),
        power_button("wild", rect((0.76, 0.1), (0.96, 0.9)), 2),
    ])
    flee = ui("btn flee", rect((0.66, 0.92), (0.97, 0.975)), [image(color="#3A3066FF"), {"type": "Button"}], [
        ui("bar", rect((0, 0), (1, 0.16)), [image(color="#FFC83DFF", imageType=3, fillMethod=0,
                                                  fillAmount=0, raycastTarget=False)]),
        ui("Text", STRETCH, [text("Fugir", 28, fontStyle=1)])])
    return ui("BattleUI", STRETCH, [
        image(sprite="Battle/background"),
        {"type": "BattleController", "enemySprite": "@enemy/sprite", "enemyCharge": "@enemy/sprite/power/image",
         "enemyHp": "@enemy/hp/green", "playerHp": "@player/hp/green", "damageFlash": "@damage_flash",
         "fleeBar": "@btn flee/bar", "fleeButton": "@btn flee", "playerPoint": "@player",
         "enemyPoint": "@enemy", "powerHolder": "@power holder", "powerTemplate": "@power holder/template",
         "powerButtons": "@power buttons", "endScreen": "@end screen", "avatarImage": "@player/Avatar Image",
         "charge": "@player/charge", "powerLocations": "@power locations",
         "floatingTemplate": "@power locations/floating", "testDelay": 0.6}], [
        ui("exp", rect((0.03, 0.92), (0.6, 0.975)), [image(color="#00000055", raycastTarget=False),
                                                      {"type": "scr_scene_battle_exp"}], [
            ui("level", rect((0.03, 0), (0.3, 1)), [text("Lv 1", 24, fontStyle=1)]),
            ui("bar", rect((0.32, 0.3), (0.97, 0.7)), [image(color="#7FE0FFFF", imageType=3, fillMethod=0,
                                                             fillAmount=0, raycastTarget=False)]),
            ui("exp", rect((0.32, 0), (0.97, 1)), [text("0 / 50", 20)])]),
        enemy, player,
        ui("hp text", rect((0.2, 0.155), (0.8, 0.185)), [{"type": "scr_scene_battle_hp"}], [
            ui("value", STRETCH, [text("0 / 0", 24, fontStyle=1)]),
            ui("bar", rect((0, 0), (0, 0)), [image(color="#00000000", imageType=3, fillMethod=0,
                                                   raycastTarget=False)])]),
        ui("power holder", STRETCH, [], [template]),
        locations, buttons, flee,
        ui("damage_flash", STRETCH, [image(color="#FF000000", raycastTarget=False)]),
        ui("end screen", STRETCH, [image(color="#0B0820AA")], active=False),
    ])


def main(assets):
    scene = {"objects": [
        {"name": "Main Camera", "transform": {"position": [0, 0, -10]}, "components": [
            {"type": "Camera", "orthographicSize": 6.5, "backgroundColor": "#2E6B3EFF"},
            {"type": "CameraFollow2D", "target": "@/World/Player", "boundsMin": [-52, -52],
             "boundsMax": [52, 52]}],
         # The night: a deep blue over what the camera shows (wherever it goes on the map), its
         # alpha set by the clock. Only the view is covered: a sprite over the whole map would
         # cost the renderer a hundred times the pixels.
         "children": [world("Night", (0, 0, 10), [sprite("Battle/Things/night", 40,
                                                         color="#FFFFFF00")],
                            scale=(400, 200, 1))]},
        world_root(),
        {"name": "Canvas", "rect": STRETCH, "components": [{"type": "Canvas"}],
         "children": [overlay(), battle_ui()]},
        {"include": "Prefabs/pref_boss_portal"},  # the boss portal at (0, 12) and its dungeon list
    ]}
    with open(assets + "/scenes/Batalha.json", "w") as out:
        json.dump(scene, out, indent=1, ensure_ascii=False)
        out.write("\n")


main(sys.argv[1] if len(sys.argv) > 1 else "assets")
