"""Frame name to drawing function."""
from . import creatures, props, scenes, ui

_BUTTONS = {
    "playBtn": ui.icon_button(ui._play_icon, ui.GREEN_BTN),
    "shopBtn": ui.text_button("SHOP", ui.ORANGE_BTN),
    "scoreBtn": ui.icon_button(ui._score_icon, ui.BLUE_BTN),
    "musicBtn": ui.icon_button(ui._music_icon, (0.75, 0.45, 0.95)),
    "retryBtn": ui.icon_button(ui._retry_icon, ui.ORANGE_BTN),
    "contBtn": ui.text_button("CONTINUE", ui.GREEN_BTN),
    "shareBtn": ui.text_button("SHARE", ui.BLUE_BTN),
    "facebookBtn": ui.icon_button(_f := ui._letter_icon("f"), (0.25, 0.4, 0.75)),
    "twitterBtn": ui.icon_button(ui._bird_icon, (0.3, 0.7, 0.95)),
    "backBtn": ui.icon_button(ui._back_icon, ui.ORANGE_BTN),
}

FRAMES = {
    "startupBg.png": scenes.startup,
    "background_prerender_hd.png": scenes.background_game,
    "background_prerender_water1.png": scenes.water1,
    "background_prerender_water2.png": scenes.water2,
    "bgGlow.png": scenes.glow,
    "sideHill.png": scenes.side_hill,
    "waterFront.png": scenes.water_front,
    "vorCounterBase.png": props.counter_base("zumbit"),
    "acoCounterBase.png": props.counter_base("acorn"),
    "motor.png": props.motor,
    "pilvi.png": props.pilvi,
    "ohjus.png": props.ohjus,
    "vaahtosammutin.png": props.vaahtosammutin,
    "motor2.png": props.motor2,
    "pointer.png": props.pointer_zumbit,
    "pointerFox.png": props.pointer_fox,
    "plusOne.png": props.plus_one,
    "paranut.png": props.paranut,
    "tutorialLeft.png": props.tutorial(False),
    "tutorialRight.png": props.tutorial(True),
    "death_prerender.png": scenes.death_bg,
    "deathCamOverlay.png": props.death_cam_overlay,
    "darkOverlay.png": props.dark_overlay,
    "deathGlow.png": props.death_glow,
    "hiscoreObj.png": props.hiscore_obj,
    "bgFall.png": scenes.bg_fall,
    "menuBg.png": scenes.menu_bg,
    "menuBanner.png": ui.menu_banner,
    "trampoline.png": props.trampoline,
    "shopBg.png": scenes.shop_bg,
    "shopBanner.png": ui.shop_banner,
    "enableAco.png": ui.aco_toggle(True),
    "disableAco.png": ui.aco_toggle(False),
    "buyLabel.png": ui.ribbon("BUY", ui.GREEN_BTN),
    "nofundsLabel.png": ui.ribbon("NO NUTS", (0.7, 0.66, 0.66)),
    "emptyLabel.png": ui.item_panel(False),
    "emptyLabel_2.png": ui.item_panel(True),
}
for _n in (1, 2, 3):
    FRAMES["dead%d.png" % _n] = props.dead(_n)
for _n in range(1, 7):
    FRAMES["part%d.png" % _n] = props.part(_n)
for _base, _make in _BUTTONS.items():
    FRAMES[_base + ".png"] = _make("normal")
    FRAMES[_base + "_sel.png"] = _make("sel")
FRAMES["retryBtn_dis.png"] = _BUTTONS["retryBtn"]("dis")
FRAMES["musicBtn_dis.png"] = ui.icon_button(ui._music_icon, (0.75, 0.45, 0.95))("dis")
