#pragma once
// The shop's view of the item catalogue: each item button's name, its item type and id, and how an
// owned item is shown (display name, skeleton, skin).
#include <string>

struct ShopItem {
    const char* button;
    int type;
    int id;
    const char* displayName;
    const char* skeleton;
    const char* skin;
};

extern const ShopItem shopItems[12];

// The row whose button name matches in full (case-sensitive), or nullptr.
const ShopItem* findShopItem(const std::string& button);
// The skin of the item of that type and id, or nullptr outside the catalogue.
const char* shopSkin(int type, int id);
