// The activity calls the game makes, and the text conversion for Java strings. The call itself is
// in JNIModule.jni.cpp (real JNI) or JNIModule.desktop.cpp (the stand-in activity).
#include "JNIModule.h"

#include <cstdint>

#include "engine/base/Utf8.h"

namespace {

JNIModule::Arg noArg() { return JNIModule::Arg{}; }

JNIModule::Arg intArg(int value) {
    JNIModule::Arg a;
    a.kind = JNIModule::Arg::Int;
    a.number = value;
    return a;
}

// JNI signatures: no arguments or one int, both returning void. The lookup matches name and
// signature together, so a change here needs the same change in the activity's method.
const char* const kVoid = "()V";
const char* const kInt = "(I)V";

// Meant for values from 0x0800 to 0xFFFF, without a check. Surrogates pass through on purpose,
// since toJavaUTF() needs them encoded. For example, U+FFFD gives EF BF BD.
void appendThreeBytes(std::string& out, uint32_t c) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
}

}  // namespace

std::string JNIModule::toJavaUTF(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        size_t n = qe::decodeUtf8Char(text, i, cp);
        if (n == 0) {
            appendThreeBytes(out, qe::kReplacementCharacter);
            // Skips just the bad byte, so a well-formed character right after it is still found.
            i += 1;
        } else if (cp == 0) {
            // The JNI build hands the result over as a C string, where a plain zero byte would cut
            // the text short.
            out += char(0xC0);
            out += char(0x80);
            i += 1;
        } else if (n == 4) {
            // Splits the character into two halves of ten bits. U+1F600 leaves 0xF600, which gives
            // D83D and DE00, written as ED A0 BD ED B8 80.
            cp -= 0x10000;
            appendThreeBytes(out, 0xD800 | (cp >> 10));
            appendThreeBytes(out, 0xDC00 | (cp & 0x3FF));
            i += 4;
        } else {
            // Other characters of one to three bytes are the same in both encodings and are copied
            // unchanged.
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
