"""The game's skeletons: creatures, pillows, cannons, counters, the burst, the whistle, shop previews.

Lengths are design points, y up; each creature is drawn about 125 points across so that at the
game's node scale it matches its 97.5-point body box."""
from art import creatures as cr
from art import props, skelart as sa
from skelbuild import Skeleton, keys, write

WHITE, CLEAR = "ffffffff", "ffffff00"


def zumbit():
    s = Skeleton("zumbit")
    s.bone("body", y=0).bone("tuft", "body", y=52).bone("eyes", "body", y=12).bone("mouth", "body", y=-18)
    s.bone("arm_l", "body", x=-50, y=-6).bone("arm_r", "body", x=50, y=-6)
    s.bone("foot_l", "body", x=-24, y=-52).bone("foot_r", "body", x=24, y=-52)
    s.part("foot_l", "foot_l", "z_foot", 32, 20, cr.zumbit_foot)
    s.slot("foot_r", "foot_r", "z_foot").attach("foot_r", "z_foot", "z_foot")
    s.part("arm_l", "arm_l", "z_arm", 36, 22, cr.zumbit_arm, x=-6, rotation=20)
    s.slot("arm_r", "arm_r", "z_arm").attach("arm_r", "z_arm", "z_arm", x=6, rotation=-20)
    s.part("tuft", "tuft", "z_tuft", 36, 36, cr.zumbit_tuft)
    s.part("body", "body", "z_body", 124, 124, cr.zumbit_body)
    s.part("eyes", "eyes", "z_eyes", 76, 38, cr.zumbit_eyes)
    for n, d in (("z_eyes_blink", cr.zumbit_eyes_blink), ("z_eyes_wide", cr.zumbit_eyes_wide),
                 ("z_eyes_dead", cr.zumbit_eyes_dead)):
        s.region(n, 76, 38, d)
        s.attach("eyes", n, n)
    s.part("mouth", "mouth", "z_mouth", 32, 20, cr.zumbit_mouth)
    s.region("z_mouth_scared", 24, 24, cr.zumbit_mouth_scared)
    s.attach("mouth", "z_mouth_scared", "z_mouth_scared")
    s.region("z_mouth_dead", 32, 20, cr.zumbit_mouth_dead)
    s.attach("mouth", "z_mouth_dead", "z_mouth_dead")
    ease = "easeInOut"
    s.anim("fly", 0.6, bones={
        "body": {"scale": keys("scale", (0, 1, 1), (0.3, 1.06, 0.94), (0.6, 1, 1), curve=ease)},
        "arm_l": {"rotate": keys("rotate", (0, 0), (0.15, -35), (0.3, 0), (0.45, -35), (0.6, 0), curve=ease)},
        "arm_r": {"rotate": keys("rotate", (0, 0), (0.15, 35), (0.3, 0), (0.45, 35), (0.6, 0), curve=ease)},
        "tuft": {"rotate": keys("rotate", (0, -8), (0.3, 8), (0.6, -8), curve=ease)},
        "foot_l": {"translate": keys("translate", (0, 0, 0), (0.3, 0, 4), (0.6, 0, 0), curve=ease)},
        "foot_r": {"translate": keys("translate", (0, 0, 4), (0.3, 0, 0), (0.6, 0, 4), curve=ease)},
    }, slots={"eyes": {"attachment": keys("attachment", (0, "z_eyes"), (0.48, "z_eyes_blink"), (0.56, "z_eyes"))},
              "mouth": {"attachment": keys("attachment", (0, "z_mouth"))}})
    s.anim("fall", 0.4, bones={
        "body": {"rotate": keys("rotate", (0, -5), (0.2, 5), (0.4, -5), curve=ease),
                 "scale": keys("scale", (0, 0.96, 1.05), (0.2, 1.02, 0.98), (0.4, 0.96, 1.05), curve=ease)},
        "arm_l": {"rotate": keys("rotate", (0, -70), (0.1, -95), (0.2, -70), (0.3, -95), (0.4, -70))},
        "arm_r": {"rotate": keys("rotate", (0, 70), (0.1, 95), (0.2, 70), (0.3, 95), (0.4, 70))},
        "tuft": {"rotate": keys("rotate", (0, 15), (0.2, -15), (0.4, 15), curve=ease)},
    }, slots={"eyes": {"attachment": keys("attachment", (0, "z_eyes_wide"))},
              "mouth": {"attachment": keys("attachment", (0, "z_mouth_scared"))}})
    s.anim("death", 0.8, bones={
        "body": {"scale": keys("scale", (0, 1.25, 0.75), (0.15, 0.9, 1.1), (0.3, 1.1, 0.9), (0.8, 1, 1), curve=ease),
                 "rotate": keys("rotate", (0, 0), (0.4, 12), (0.8, 0), curve=ease)},
        "arm_l": {"rotate": keys("rotate", (0, 40), (0.4, 60), (0.8, 40), curve=ease)},
        "arm_r": {"rotate": keys("rotate", (0, -40), (0.4, -60), (0.8, -40), curve=ease)},
        "tuft": {"rotate": keys("rotate", (0, 30), (0.4, 45), (0.8, 30), curve=ease)},
    }, slots={"eyes": {"attachment": keys("attachment", (0, "z_eyes_dead"))},
              "mouth": {"attachment": keys("attachment", (0, "z_mouth_dead"))},
              "body": {"color": keys("color", (0, "ff9a9aff"), (0.8, "ffd0d0ff"))}})
    return s


def fox():
    s = Skeleton("fox")
    s.bone("body", y=-8).bone("tail", "body", x=-40, y=18).bone("head", "body", x=38, y=30)
    s.bone("leg_b", "body", x=-28, y=-34).bone("leg_f", "body", x=26, y=-34)
    s.part("tail", "tail", "f_tail", 112, 120, cr.fox_tail, x=-36, y=48, rotation=-10)
    s.part("leg_b", "leg_b", "f_leg", 24, 36, cr.fox_leg, y=-8)
    s.part("body", "body", "f_body", 116, 84, cr.fox_body)
    s.slot("leg_f", "leg_f", "f_leg").attach("leg_f", "f_leg", "f_leg", y=-8)
    s.part("head", "head", "f_head", 96, 84, cr.fox_head, x=8, y=14)
    ease = "easeInOut"
    s.anim("fly", 0.5, bones={
        "leg_f": {"rotate": keys("rotate", (0, 30), (0.25, -30), (0.5, 30), curve=ease)},
        "leg_b": {"rotate": keys("rotate", (0, -30), (0.25, 30), (0.5, -30), curve=ease)},
        "tail": {"rotate": keys("rotate", (0, -8), (0.25, 10), (0.5, -8), curve=ease)},
        "head": {"rotate": keys("rotate", (0, 3), (0.25, -4), (0.5, 3), curve=ease)},
        "body": {"translate": keys("translate", (0, 0, 0), (0.25, 0, 4), (0.5, 0, 0), curve=ease)},
    })
    s.anim("fall", 0.4, bones={
        "leg_f": {"rotate": keys("rotate", (0, 120), (0.2, 150), (0.4, 120), curve=ease)},
        "leg_b": {"rotate": keys("rotate", (0, -120), (0.2, -150), (0.4, -120), curve=ease)},
        "tail": {"rotate": keys("rotate", (0, 20), (0.2, 35), (0.4, 20), curve=ease)},
        "head": {"rotate": keys("rotate", (0, 15), (0.2, 22), (0.4, 15), curve=ease)},
    })
    return s


def pillow(name, variant):
    s = Skeleton(name)
    # the top of the cushion sits just under the bounce line of the pillow node
    s.bone("cushion", y=-78)
    s.part("cushion", "cushion", "cushion", 372, 152, sa.PILLOWS[variant])
    s.anim("bounce", 0.4, bones={"cushion": {
        "scale": keys("scale", (0, 1, 1), (0.08, 1.16, 0.7), (0.2, 0.94, 1.1), (0.3, 1.03, 0.97), (0.4, 1, 1),
                      curve="easeOut"),
        "translate": keys("translate", (0, 0, 0), (0.08, 0, -12), (0.2, 0, 4), (0.4, 0, 0), curve="easeOut")}})
    return s


def cannon(name, variant):
    s = Skeleton(name)
    # origin 39 points above the ledge top; the muzzle ends near (25, 215), where the smoke starts
    s.bone("base", y=22).bone("barrel", y=44, rotation=-8).bone("flash", "barrel", y=190)
    s.part("barrel", "barrel", "barrel", 104, 196, sa.cannon_barrel(variant), y=90)
    s.part("flash", "flash", "flash", 120, 120, sa.cannon_flash, color=CLEAR)
    s.part("base", "base", "base", 196, 124, sa.cannon_base(variant))
    s.anim("shoot", 0.45, bones={
        "barrel": {"scale": keys("scale", (0, 1.12, 0.8), (0.12, 0.94, 1.12), (0.3, 1.02, 0.98), (0.45, 1, 1),
                                 curve="easeOut")},
        "base": {"scale": keys("scale", (0, 1.08, 0.9), (0.15, 0.97, 1.04), (0.45, 1, 1), curve="easeOut")},
        "flash": {"scale": keys("scale", (0, 0.6, 0.6), (0.15, 1.5, 1.5)),
                  "rotate": keys("rotate", (0, 0), (0.15, 40))},
    }, slots={"flash": {"color": keys("color", (0, WHITE), (0.15, CLEAR))}})
    return s


def dice():
    s = Skeleton("dice")
    s.bone("die")
    s.part("die", "die", "die", 192, 192, sa.dice_face)
    s.anim("roll", 0.5, bones={"die": {
        "rotate": keys("rotate", (0, 0), (0.35, -360), (0.5, -360), curve="easeOut"),
        "scale": keys("scale", (0, 1, 1), (0.15, 1.25, 1.25), (0.35, 0.9, 0.9), (0.5, 1, 1), curve="easeInOut")}})
    return s


def explosion():
    s = Skeleton("explosion")
    puffs = [(-1, 0.3), (1, 0.2), (-0.5, -0.9), (0.6, -0.8), (0, 1)]
    s.bone("flash").bone("ring").bone("burst")
    for i in range(len(puffs)):
        s.bone("puff%d" % i)
    s.region("e_puff", 92, 92, sa.boom_puff)
    for i in range(len(puffs)):
        s.slot("puff%d" % i, "puff%d" % i, "e_puff", CLEAR).attach("puff%d" % i, "e_puff", "e_puff")
    s.part("flash", "flash", "e_flash", 200, 200, sa.boom_flash, color=CLEAR)
    s.part("ring", "ring", "e_ring", 200, 200, sa.boom_ring, color=CLEAR)
    s.part("burst", "burst", "e_burst", 160, 160, sa.boom_burst, color=CLEAR)
    bones = {
        "flash": {"scale": keys("scale", (0, 0.2, 0.2), (0.15, 1.4, 1.4), (0.6, 1.6, 1.6), curve="easeOut")},
        "ring": {"scale": keys("scale", (0, 0.2, 0.2), (0.5, 2.0, 2.0), curve="easeOut")},
        "burst": {"scale": keys("scale", (0, 0.3, 0.3), (0.12, 1.2, 1.2), (0.5, 1.0, 1.0), (0.7, 0.2, 0.2),
                                curve="easeOut"),
                  "rotate": keys("rotate", (0, -20), (0.7, 20))},
    }
    slots = {
        "flash": {"color": keys("color", (0, WHITE), (0.2, WHITE), (0.6, CLEAR))},
        "ring": {"color": keys("color", (0, WHITE), (0.5, CLEAR))},
        "burst": {"color": keys("color", (0, WHITE), (0.5, WHITE), (0.7, CLEAR))},
    }
    for i, (dx, dy) in enumerate(puffs):
        bones["puff%d" % i] = {
            "translate": keys("translate", (0, 0, 0), (1.0, dx * 120, dy * 120), curve="easeOut"),
            "scale": keys("scale", (0, 0.4, 0.4), (0.3, 1.2, 1.2), (1.0, 1.5, 1.5), curve="easeOut")}
        slots["puff%d" % i] = {"color": keys("color", (0, CLEAR), (0.1, WHITE), (0.6, WHITE), (1.0, CLEAR))}
    s.anim("boom", 1.0, bones=bones, slots=slots)
    return s


def pilli():
    s = Skeleton("pilli")
    s.bone("tube", y=-30).bone("tongue_l", "tube", x=-30, sx=0.15).bone("tongue_r", "tube", x=30, sx=0.15)
    s.region("w_tongue", 124, 40, sa.whistle_tongue)
    s.slot("tongue_l", "tongue_l", "w_tongue").attach("tongue_l", "w_tongue", "w_tongue", x=-62, rotation=180)
    s.slot("tongue_r", "tongue_r", "w_tongue").attach("tongue_r", "w_tongue", "w_tongue", x=62)
    s.part("tube", "tube", "w_tube", 72, 40, sa.whistle_tube)
    for side, name in (("tongue_l", "left"), ("tongue_r", "right")):
        s.anim(name, 0.6, bones={side: {
            "scale": keys("scale", (0, 1, 1), (0.15, 6.6, 1), (0.45, 6.6, 1), (0.6, 1, 1), curve="easeOut"),
            "rotate": keys("rotate", (0, 0), (0.2, 6), (0.35, -6), (0.5, 0))},
            "tube": {"scale": keys("scale", (0, 1, 1), (0.1, 1.1, 0.9), (0.3, 1, 1))}})
    return s


def preview(name, slot_size, variants, draw_for):
    """Shop previews: one slot whose skins show each item; default is the first variant."""
    s = Skeleton(name)
    s.bone("item")
    w, h = slot_size
    first = None
    for skin, variant in variants:
        reg = s.region("%s_%s" % (name, variant), w, h, draw_for(variant))
        if first is None:
            first = reg
            s.slot("item", "item", "item")
            s.attach("item", "item", reg)
        s.attach("item", "item", reg, skin=skin)
    return s


MOTOR_ART = {"normal": props.motor, "pilvi": props.pilvi, "ohjus": props.ohjus, "pilli": sa.whistle_whole,
             "vaahtosammutin": props.vaahtosammutin, "proto": props.motor2}


def all_skeletons():
    out = [zumbit(), fox(), dice(), explosion(), pilli()]
    out += [pillow("pillow", "normal"), pillow("intia_pillow", "intia"), pillow("dino_pillow", "dino")]
    out += [cannon("cannon", "normal"), cannon("duck_cannon", "duck"), cannon("rainbow_cannon", "rainbow")]
    out.append(preview("pillows", (300, 124), [("normal", "normal"), ("intia", "intia"), ("dino", "dino")],
                       lambda v: sa.PILLOWS[v]))
    out.append(preview("cannons", (220, 264), [("normal", "normal"), ("duck", "duck"), ("rainbow", "rainbow")],
                       sa.cannon_whole))
    out.append(preview("motors", (160, 160), [(k, k) for k in MOTOR_ART], lambda v: MOTOR_ART[v]))
    return out


def build(res_dir, log):
    for s in all_skeletons():
        write(s, res_dir, log)
