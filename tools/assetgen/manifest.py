"""Every asset name the game code uses, with where it lives and its size in design points.

Frame sizes are at the full tier (content scale 1.0) and are multiples of 4 so the half and quarter
tiers have whole pixels. Each frame sits in the sheet of the scene that uses it."""

TIERS = (("HDR", 1.0), ("HD", 0.5), ("SD", 0.25))
DESIGN = (2272, 1536)

SHEET_ORDER = ("launchSheet2d", "gameSheet2d", "fallSheet2d", "menuSheet2d", "menuSheet22d")


def _buttons(base, w, h, states=("", "_sel")):
    return [(base + s + ".png", w, h) for s in states]


SHEETS = {
    "launchSheet2d": [
        ("startupBg.png", 2048, 1384),  # shown at scale 1.111, so it fills the design area
    ],
    "gameSheet2d": [
        ("background_prerender_hd.png", 2272, 1536),
        ("background_prerender_water1.png", 1136, 768),  # shown at scale 2
        ("background_prerender_water2.png", 1136, 768),
        ("bgGlow.png", 568, 384),  # shown at scale 4
        ("sideHill.png", 800, 1536),  # past the right edge of the design area, on wide screens
        ("waterFront.png", 1136, 160),  # shown at scale 2, below the design area on tall screens
        ("vorCounterBase.png", 300, 140),
        ("acoCounterBase.png", 300, 140),
        ("motor.png", 200, 200),
        ("pilvi.png", 200, 200),
        ("ohjus.png", 200, 200),
        ("vaahtosammutin.png", 200, 200),
        ("motor2.png", 200, 200),
        ("pointer.png", 160, 200),
        ("pointerFox.png", 160, 200),
        ("plusOne.png", 200, 160),
        ("paranut.png", 220, 300),
        ("tutorialLeft.png", 800, 508),
        ("tutorialRight.png", 800, 508),
    ],
    "fallSheet2d": [
        ("death_prerender.png", 2272, 1536),
        ("deathCamOverlay.png", 1024, 140),
        ("darkOverlay.png", 128, 128),
        ("deathGlow.png", 280, 280),
        ("hiscoreObj.png", 240, 240),
        ("dead1.png", 100, 100),
        ("dead2.png", 100, 100),
        ("dead3.png", 100, 100),
        ("part1.png", 48, 48),
        ("part2.png", 48, 48),
        ("part3.png", 48, 48),
        ("part4.png", 48, 48),
        ("part5.png", 48, 48),
        ("part6.png", 48, 48),
        ("retryBtn_dis.png", 300, 300),
        ("facebookBtn.png", 180, 180),
        ("facebookBtn_sel.png", 180, 180),
        ("twitterBtn.png", 180, 180),
        ("twitterBtn_sel.png", 180, 180),
    ] + _buttons("retryBtn", 300, 300) + _buttons("contBtn", 420, 200) + _buttons("shareBtn", 420, 200),
    "menuSheet2d": [
        ("menuBg.png", 2272, 1536),
        ("menuBanner.png", 1400, 332),
        ("trampoline.png", 360, 160),
        ("musicBtn.png", 240, 240),
        ("musicBtn_dis.png", 240, 240),
    ] + _buttons("playBtn", 440, 440) + _buttons("shopBtn", 460, 200) + _buttons("scoreBtn", 240, 240),
    "menuSheet22d": [
        ("shopBg.png", 2272, 1536),
        ("shopBanner.png", 800, 300),
        ("enableAco.png", 240, 240),
        ("disableAco.png", 240, 240),
        ("buyLabel.png", 300, 120),
        ("nofundsLabel.png", 300, 120),
        ("emptyLabel.png", 292, 272),
        ("emptyLabel_2.png", 292, 272),
    ] + _buttons("backBtn", 220, 220),
}

# Frames whose picture is a texture of its own (repeat wrapping scrolls over the whole texture).
# The sheet's plist names the texture in the frame's "texture" key.
OWN_TEXTURE_FRAMES = {
    "fallSheet2d": [("bgFall.png", 512, 512)],
}

# Plain textures looked up by file name (motion streaks); one per tier.
TIER_TEXTURES = [("motionTex.png", 128, 32), ("motionBloodTex.png", 128, 32)]

SKELETONS = {
    "pillow": {"animations": ["bounce"], "skins": ["default"]},
    "intia_pillow": {"animations": ["bounce"], "skins": ["default"]},
    "dino_pillow": {"animations": ["bounce"], "skins": ["default"]},
    "cannon": {"animations": ["shoot"], "skins": ["default"]},
    "duck_cannon": {"animations": ["shoot"], "skins": ["default"]},
    "rainbow_cannon": {"animations": ["shoot"], "skins": ["default"]},
    "zumbit": {"animations": ["fly", "fall", "death"], "skins": ["default"]},
    "fox": {"animations": ["fly", "fall"], "skins": ["default"]},
    "dice": {"animations": ["roll"], "skins": ["default"]},
    "explosion": {"animations": ["boom"], "skins": ["default"]},
    "pilli": {"animations": ["left", "right"], "skins": ["default"]},
    "pillows": {"animations": [], "skins": ["default", "normal", "intia", "dino"]},
    "cannons": {"animations": [], "skins": ["default", "normal", "duck", "rainbow"]},
    "motors": {"animations": [], "skins": ["default", "normal", "pilvi", "ohjus", "pilli",
                                           "vaahtosammutin", "proto"]},
}

PARTICLES = ["kettuParticle.plist", "savuParticle.plist", "kuplaParticle.plist", "ohjusParticle.plist",
             "sammutinParticle.plist", "veriParticleFly.plist", "veriParticle.plist", "terhoParticle.plist",
             "splashParticle.plist"]

# Every effect the game plays or preloads, as the code names it (under Resources/audio/).
SOUNDS = [
    "bounce/bou1.wav", "bounce/poing2.wav", "bounce/pom1.wav", "bounce/pung.wav",
    "cannon/iyyy.wav", "cannon/p.wav", "cannon/PAMhhhh.wav", "cannon/phhgg.wav", "cannon/pssshs.wav",
    "corn/katching1.wav", "corn/piching1.wav", "corn/prup1.wav",
    "death/blast.wav", "death/nauru1.wav", "death/pieru2.wav", "death/splash1.wav", "death/splash3.wav",
    "death/splashpieru1.wav", "death/tnt.wav",
    "hiscore/fanfaari1.wav", "hiscore/highscore1.wav",
    "save/ieeee.wav", "save/imsave.wav", "save/jUp.wav", "save/ohoo.wav", "save/ohooj.wav", "save/oje.wav",
    "save/thankyou.wav",
    "fall/putoaa1.wav", "fall/putoaa3.wav", "fall/putoaa4.wav", "fall/putoaa11.wav", "fall/putoaa14.wav",
    "menu/nappi1.wav", "menu/katching3.wav", "menu/nofunds1.wav", "menu/nofunds2.wav",
]

MUSIC = "bgMusic.mp3"
FONT = "HEADTH__.TTF"
LAYOUT = "ShopScene.csb"
SHAPE_FILE = "physSheet.plist"
SHAPES = ["hiscoreObj", "death_prerender"]
PTM_RATIO = 500

# Item buttons of the shop layout: name, caption (the cost), section.
SHOP_ITEMS = [
    ("BTN_pillow_normal", "Dreamer", "pillow"),
    ("BTN_pillow_india", "40", "pillow"),
    ("BTN_pillow_dino", "200", "pillow"),
    ("BTN_cannon_normal", "KaBoom!", "cannon"),
    ("BTN_cannon_cannon", "90", "cannon"),
    ("BTN_cannon_rainbow", "30", "cannon"),
    ("BTN_push_normal", "Bubble Maker", "push"),
    ("BTN_push_cloud", "150", "push"),
    ("BTN_push_missile", "260", "push"),
    ("BTN_push_whistle", "60", "push"),
    ("BTN_push_firex", "300", "push"),
    ("BTN_push_proto", "60", "push"),
]
LAYOUT_ROOT_CHILDREN = ["ScrollView_1", "Acorn_amount"]


def all_frames():
    for sheet in SHEET_ORDER:
        for name, w, h in SHEETS[sheet]:
            yield sheet, name, w, h
        for name, w, h in OWN_TEXTURE_FRAMES.get(sheet, []):
            yield sheet, name, w, h


def check():
    names = [n for _, n, _, _ in all_frames()]
    assert len(names) == len(set(names)), "frame names must be unique across sheets"
    for _, n, w, h in all_frames():
        assert w % 4 == 0 and h % 4 == 0, n
