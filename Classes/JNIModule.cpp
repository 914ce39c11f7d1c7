// The activity calls the game makes, and the text conversion for Java strings. The call itself is
// in JNIModule.jni.cpp (real JNI) or JNIModule.desktop.cpp (the stand-in activity).
#include "JNIModule.h"

#include <cstdint>

namespace {

JNIModule::Arg noArg() { return JNIModule::Arg{}; }

JNIModule::Arg intArg(int value) {
    JNIModule::Arg a;
    a.kind = JNIModule::Arg::Int;
    a.number = value;
    return a;
}

const char* const kVoid = "()V";
const char* const kInt = "(I)V";

void appendThreeBytes(std::string& out, uint32_t c) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
}

// The length of the well-formed UTF-8 character at s[i] and its code point; 0 when malformed.
size_t decodeUtf8(const std::string& s, size_t i, uint32_t& cp) {
    auto byte = [&](size_t k) { return k < s.size() ? uint8_t(s[k]) : uint8_t(0); };
    auto cont = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
    uint8_t b = byte(i);
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF && cont(i + 1)) {
        cp = (uint32_t(b & 0x1F) << 6) | (byte(i + 1) & 0x3F);
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF && cont(i + 1) && cont(i + 2)) {
        cp = (uint32_t(b & 0x0F) << 12) | (uint32_t(byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
        // Overlong forms and lone surrogates are not characters.
        return (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) ? 0 : 3;
    }
    if (b >= 0xF0 && b <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
        cp = (uint32_t(b & 0x07) << 18) | (uint32_t(byte(i + 1) & 0x3F) << 12) |
             (uint32_t(byte(i + 2) & 0x3F) << 6) | (byte(i + 3) & 0x3F);
        return (cp < 0x10000 || cp > 0x10FFFF) ? 0 : 4;
    }
    return 0;
}

}  // namespace

std::string JNIModule::toJavaUTF(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        size_t n = decodeUtf8(text, i, cp);
        if (n == 0) {
            appendThreeBytes(out, 0xFFFD);
            i += 1;
        } else if (cp == 0) {
            out += char(0xC0);
            out += char(0x80);
            i += 1;
        } else if (n == 4) {
            cp -= 0x10000;
            appendThreeBytes(out, 0xD800 | (cp >> 10));
            appendThreeBytes(out, 0xDC00 | (cp & 0x3FF));
            i += 4;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

void JNIModule::shareTwitterImage(std::string path) {
    Arg a;
    a.kind = Arg::String;
    a.text = path;
    callStaticVoid("JNIshareTwitterImage", "(Ljava/lang/String;)V", a);
}

void JNIModule::authGameCenter() { callStaticVoid("JNIauthGameCenter", kVoid, noArg()); }

void JNIModule::showGameCenter() { callStaticVoid("JNIshowGameCenter", kVoid, noArg()); }

void JNIModule::reportScores(int score, int kills) {
    callStaticVoid("JNIreportScores", kInt, intArg(score));
    callStaticVoid("JNIreportKills", kInt, intArg(kills));
}

void JNIModule::followOnTwitter() { callStaticVoid("JNIfollowOnTwitter", kVoid, noArg()); }

void JNIModule::inviteOnFB() { callStaticVoid("JNIinviteOnFB", kVoid, noArg()); }
