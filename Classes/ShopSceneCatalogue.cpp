/*
 * Holds the fixed table that ties a button name to an item's type and id and to its looks. The
 * shop searches it both ways: by name when a button is tapped or dressed, and by type and id when
 * the selected items are shown.
 */
#include "ShopSceneCatalogue.h"

const ShopItem shopItems[12] = {
    {"BTN_pillow_normal", 1, 0, "Dreamer", "pillows", "normal"},
    {"BTN_pillow_india", 1, 1, "King's Cushion", "pillows", "intia"},
    {"BTN_pillow_dino", 1, 2, "Dani the Dino", "pillows", "dino"},
    {"BTN_cannon_normal", 3, 0, "KaBoom!", "cannons", "normal"},
    {"BTN_cannon_cannon", 3, 1, "Duckling Power!", "cannons", "duck"},
    {"BTN_cannon_rainbow", 3, 2, "Proto no.1", "cannons", "rainbow"},
    {"BTN_push_normal", 2, 0, "Bubble Maker", "motors", "normal"},
    {"BTN_push_cloud", 2, 1, "Cloud9", "motors", "pilvi"},
    {"BTN_push_missile", 2, 2, "Heat Seeker", "motors", "ohjus"},
    {"BTN_push_whistle", 2, 3, "Party Time", "motors", "pilli"},
    {"BTN_push_firex", 2, 4, "FireX", "motors", "vaahtosammutin"},
    {"BTN_push_proto", 2, 5, "Build 1.377", "motors", "proto"},
};

const ShopItem* findShopItem(const std::string& button) {
    for (const ShopItem& item : shopItems)
        if (button == item.button) return &item;
    return nullptr;
}

// Ids start again at 0 within each type, so both are needed: type 2 with id 3 gives "pilli".
const char* shopSkin(int type, int id) {
    for (const ShopItem& item : shopItems)
        if (item.type == type && item.id == id) return item.skin;
    return nullptr;
}
