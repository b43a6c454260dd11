// cqx-fuzz-seeds DATA FIXTURES OUT: writes a seed corpus for each fuzz
// target into OUT/<target>/: the members of the generated archives, the
// test fixtures (the JPEGs among them), and small files of every kind the
// readers take, made with the game's own writers.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/cqSave.h"
#include "base/ArkFormat.h"
#include "base/ssRand.h"
#include "gfx/ImageFormats.h"
#include "pool/cqMatch.h"
#include "pool/cqOffscreenPool.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Root for every seed, set by main from its third argument before any Put runs.
fs::path g_Out;
// Counts each Put call and is printed when main finishes; it counts a write even if it failed.
int g_Count = 0;

// Writes the bytes to OUT/target/name, creating the folder first. A name written twice keeps only
// the later bytes.
void Put(const char* target, const std::string& name, const Bytes& bytes) {
    const fs::path dir = g_Out / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    ++g_Count;
}
// The text's bytes only, with no terminating zero.
void PutText(const char* target, const std::string& name, const std::string& text) {
    Put(target, name, Bytes(text.begin(), text.end()));
}

// The whole file as bytes; a file that cannot be opened gives an empty vector.
Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every member of an archive goes to the target its name says.
void SplitArchive(const fs::path& path) {
    const Bytes ark = ReadFile(path);
    // A file too short for a header yields no members.
    if (ark.size() < kArkHeaderSize) return;
    const ssArkHeader h = DecodeArkHeader(ark.data());
    // Stops at the header's count or at the first entry the file cannot hold whole. A count of 100
    // in a file with room for 3 entries reads only 3.
    for (uint32_t i = 0; i < h.count && kArkHeaderSize + (i + 1) * kArkEntrySize <= ark.size(); ++i) {
        const ssArkEntry e = DecodeArkEntry(ark.data() + kArkHeaderSize + i * kArkEntrySize);
        // Offset is checked first, so size is compared against ark.size() - offset and offset +
        // size can never overflow.
        if (e.offset > ark.size() || e.size > ark.size() - e.offset) continue;
        const std::string name(e.name, strnlen(e.name, kArkNameSize));
        // Matching is case-sensitive: ".TGA" goes nowhere.
        const std::string ext = fs::path(name).extension().string();
        const Bytes member(ark.begin() + e.offset, ark.begin() + e.offset + e.size);
        if (ext == ".fnt") Put("font", name, member);
        else if (ext == ".tga" || ext == ".jpg" || ext == ".img") Put("image", name, member);
        else if (ext == ".cqo") Put("model", path.stem().string() + "-" + name, member);
        else if (ext == ".wav") Put("wav", name, member);
        else if (ext == ".ogg" && member.size() <= (1u << 20)) Put("ogg", name, member);
        else if (ext == ".avi" && member.size() <= (1u << 20)) Put("avi", name, member);
    }
}

// A small picture with some of everything: a gradient, transparent and
// black pixels.
std::vector<uint32_t> Picture(int w, int h) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // At 13 x 7, pixel (2, 3) has (2 + 3) % 5 == 0, so alpha 0; red 510 / 13 = 39, green
            // 765 / 7 = 109, blue 6.
            const uint32_t a = (x + y) % 5 == 0 ? 0 : 255;
            px[y * w + x] = (a << 24) | ((x * 255 / w) << 16) | ((y * 255 / h) << 8) | ((x * y) & 255);
        }
    // Pixel 0 is forced to opaque black, whatever the pattern gave.
    px[0] = 0xFF000000u;
    return px;
}

void ImageSeeds(const fs::path& fixtures) {
    using namespace ssImageFile;
    const int w = 13, h = 7;
    const std::vector<uint32_t> px = Picture(w, h);
    // Four TGA seeds: 24 and 32 bits, each raw and run-length, named like tga24raw.
    for (int bits : {24, 32})
        for (bool rle : {false, true})
            Put("image", "tga" + std::to_string(bits) + (rle ? "rle" : "raw"), EncodeTga(px.data(), w, h, bits, rle));
    uint32_t palette[256];
    Bytes indices(static_cast<size_t>(w) * h);
    // The product can run above bit 23, but the OR keeps alpha at 255.
    for (int i = 0; i < 256; ++i) palette[i] = 0xFF000000u | (i * 0x010203u);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i * 37);
    Put("image", "palettised", EncodePalettised(palette, indices.data(), w, h));
    // A missing fixture gives an empty vector, and the JPEG kind then wraps zero bytes.
    const Bytes jpeg = ReadFile(fixtures / "gfx" / "gradient-progressive.jpg");
    for (uint32_t magic : {kStored32, kStored16, kStoredRaw32, kStoredJpeg})
        for (uint32_t alpha : {0u, kStoredAlphaFlag}) {
            StoredHeader sh;
            sh.magic = magic;
            // The JPEG kind records 24 x 16 rather than the picture's size.
            sh.width = magic == kStoredJpeg ? 24 : w;
            sh.height = magic == kStoredJpeg ? 16 : h;
            sh.alpha = alpha;
            // The 16-bit kind takes the first 2 * 91 = 182 of the picture's 364 bytes as they are,
            // without converting them.
            const size_t bytes = magic == kStored16 ? 2u * w * h : 4u * w * h;
            const Bytes stored = magic == kStoredJpeg ? EncodeStored(sh, jpeg.data(), jpeg.size())
                                                      : EncodeStored(sh, px.data(), bytes);
            char name[32];
            // Magic in hex and the alpha flag in decimal give each of the eight seeds its own
            // name.
            std::snprintf(name, sizeof name, "stored%08x-%u", magic, alpha);
            Put("image", name, stored);
        }
}

void FontSeeds() {
    using namespace ssImageFile;
    FntHeader h;
    std::snprintf(h.name, sizeof h.name, "Seed");
    h.glyphCount = 256;
    h.height = 6;
    h.rowBytes = 40;
    // Glyph c gets c % 36 and 4.
    for (int c = 0; c < kFntGlyphs; ++c) h.glyphs[c] = FntGlyph{static_cast<uint16_t>(c % 36), 4};
    // 40 * 6 = 240 bytes, filled with a pattern that steps by 29.
    Bytes strip(static_cast<size_t>(h.rowBytes) * h.height);
    for (size_t i = 0; i < strip.size(); ++i) strip[i] = static_cast<uint8_t>(i * 29);
    Put("font", "seed.fnt", EncodeFnt(h, strip.data()));
}

void SaveSeeds() {
    // The game's own writers, through a documents folder per file.
    const fs::path docs = g_Out / "saves.tmp";
    fs::create_directories(docs);
    const cqSaveFolders folders{docs.string(), ""};
    cqCareerList careers;
    careers.Clear();
    SaveCareers(careers, folders);
    Put("careers", "empty", ReadFile(docs / kCareerFileName));
    // snprintf cuts a name at kCareerNameSize.
    std::snprintf(careers.NewCareer()->nickname, kCareerNameSize, "ann");
    std::snprintf(careers.NewCareer()->nickname, kCareerNameSize, "bob");
    SaveCareers(careers, folders);
    Put("careers", "two", ReadFile(docs / kCareerFileName));
    cqPrefs prefs{};
    cqKeyTable keys{};
    plat::GXKeyList gx{};
    SetDefaultPrefs(prefs, keys, gx);
    SavePrefs(prefs, kPrefTag, keys, folders);
    Put("prefs", "default", ReadFile(docs / kPrefFileName));
    cqProfiles profiles{};
    for (auto& p : profiles) SetDefaultProfile(p);
    SavePlayers(profiles, folders);
    Put("players", "default", ReadFile(docs / kPlayersFileName));
    uint8_t stream[kGameStreamSize] = {};
    // The byte values run 0 to 255 and repeat.
    for (size_t i = 0; i < kGameStreamSize; ++i) stream[i] = static_cast<uint8_t>(i);
    stream[712] = 0x55;  // the trailer naming the players
    stream[713] = 0xAA;
    const cqMatchSetup setups[] = {{2, 2, 3, 128, 129, 0, 5, 0, 0, 0}, {3, 5, 1, 160, 4, 150, 0, 1, 2, 5}};
    for (const cqMatchSetup& setup : setups) {
        SaveQuickPlayFile(stream, setup, folders);
        // Seeds are named after opponentKind, so two setups sharing that value would leave one
        // seed.
        Put("quickplay", "setup" + std::to_string(setup.opponentKind), ReadFile(docs / kQuickPlayFileName));
    }
    // Four bytes, far shorter than a stream, which holds at least 714.
    Put("quickplay", "short", Bytes{0x10, 0x10, 0x10, 0x00});
    fs::remove_all(docs);
}

// Game streams as the game writes them: a fresh rack of every game on both
// tables, and the same after the break.
void GameStreamSeeds() {
    // Both tables and every game from cqGameStraight to cqGameTenBall. SeedRand(game) makes each
    // rack the same on every run.
    for (int large = 0; large < 2; ++large) {
        for (int game = cqGameStraight; game <= cqGameTenBall; ++game) {
            cqOffscreenPool own(large != 0);
            cqPool& p = *own.pool;
            SeedRand(uint32_t(game));
            p.ResetMatch();
            p.m_GameType = uint16_t(game);
            p.m_PlayMode = cqPlayComputer;
            p.SetMoneyBall(game);
            p.NewRack(game);
            // Power and aim are set so that cqPlayShot moves the balls. The gamestream fuzzer
            // plays a held shot only when power is above zero.
            p.m_Match.power = 400 << 16;
            p.m_Match.aimDir[2] = -0x40000000;
            Bytes stream(cqStreamSize);
            // Saved once before the break and once after it, always with players 128 and 129.
            p.SaveGameState(stream.data(), 128, 129);
            const std::string name = (large ? "large-" : "small-") + std::to_string(game);
            Put("gamestream", name + "-rack", stream);
            cqPlayShot(p);
            p.SaveGameState(stream.data(), 128, 129);
            Put("gamestream", name + "-broken", stream);
        }
    }
}

void TextSeeds() {
    // One line for each script command.
    PutText("script", "all", "# every command\nwait 500\npress enter\ndown left\nup left\ntap 10 10\n"
                             "drag 1 2 300 200 250\nshot a.png\npress 0x70\npress 7\nquit\n");
    PutText("script", "bad", "wait -1\n");
    PutText("shot", "plain", R"({"table": "small", "balls": [{"n": 0, "x": 0, "z": -19}, {"n": 1, "x": 0, "z": 19}],
 "shot": {"power": 120, "aim": [0, 1], "tip": [0.2, -0.3], "elevation": 5}})");
    PutText("shot", "rack", R"({"rack": "9-ball", "seed": 7, "cue": [3, -28], "shot": {"power": 400, "aim": [0, 1]}})");
    PutText("shot", "judged", R"({"game": "8-ball", "mode": "computer", "table": "large",
 "match": {"player": 1, "break": false, "group": "solids", "points": [3, 4], "games": [1, 2], "fouls": [0, 2],
  "called_pocket": 3, "called_shot": {"kind": 3, "pocket": 2, "target": 1, "second": 0}, "setup_flag": true},
 "balls": [{"n": 0, "x": 0, "z": -20}, {"n": 1, "x": -10, "z": 30}, {"n": 8, "x": 5, "z": 5}],
 "shot": {"power": 200, "aim": [-0.2, 1]}})");
    PutText("shot", "new-match", R"({"new_match": {"game": "8-ball", "mode": "computer", "race": 3, "skill": 4},
 "seed": 3, "players": [128, 5], "shot": {"power": 300, "aim": [0, 1]}, "command": "pass_turn"})");
    PutText("shot", "straight", R"({"rack": "straight", "shot": {"power": 640, "aim": [0.01, 1]}})");
}

}  // namespace

// A wrong argument count prints usage and returns 2.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: cqx-fuzz-seeds DATA FIXTURES OUT\n");
        return 2;
    }
    const fs::path data = argv[1], fixtures = argv[2];
    g_Out = argv[3];
    std::error_code ec;
    // Through ec, a missing data or fixtures folder ends its walk without throwing.
    for (const auto& e : fs::recursive_directory_iterator(data, ec)) {
        if (e.path().extension() != ".ark") continue;
        // Only archives under 64 KiB are copied whole, but every archive is split into members.
        if (fs::file_size(e.path()) < 64 * 1024) Put("archive", e.path().filename().string(), ReadFile(e.path()));
        SplitArchive(e.path());
    }
    for (const auto& e : fs::recursive_directory_iterator(fixtures, ec)) {
        const fs::path& p = e.path();
        // Fixture archives are copied whole at any size and are not split.
        if (p.extension() == ".ark") Put("archive", p.filename().string(), ReadFile(p));
        else if (p.extension() == ".fnt") Put("font", p.filename().string(), ReadFile(p));
        else if (p.extension() == ".jpg") {
            Put("image", p.filename().string(), ReadFile(p));
            // Fixture JPEGs feed both the image and the jpeg targets.
            Put("jpeg", p.filename().string(), ReadFile(p));
        }
        else if (p.filename() == kCareerFileName) Put("careers", "fixture-" + p.parent_path().filename().string(), ReadFile(p));
    }
    ImageSeeds(fixtures);
    FontSeeds();
    SaveSeeds();
    GameStreamSeeds();
    TextSeeds();
    std::printf("cqx-fuzz-seeds: %d seeds in %s\n", g_Count, g_Out.string().c_str());
    return 0;
}
