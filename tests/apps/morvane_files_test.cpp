// SPDX-License-Identifier: Apache-2.0
// The morvane commands and files they cannot trust: inputs that lie, end
// too soon or never end, outputs that would destroy inputs, devices, folders
// or pipes, links, disks that fill up, and proxy renders.
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <OpenImageIO/imageio.h>

#include <filesystem>
#include <random>

#include "program_runner.h"

namespace morvane_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using namespace Zy::Host;

using FilesTest = ProgramTest;

struct Refusal {
  const char* what;
  std::string script;
  std::string args;  // after "render s.zy"
  std::string message;
};

TEST_F(FilesTest, WhatCannotBeTrustedIsRefusedBeforeTheFirstPixel) {
  const std::string copy = "Write { name W inputs {A} file out/a.png }\n";
  const std::vector<Refusal> cases = {
      {"a header claiming more pixels than any image may have",
       "Read { name A file claims.png }\n" + copy, "",
       "morvane: Node A: Cannot read the image claims.png: it claims 42000 x 42000 pixels, more "
       "than the 1073741824 pixels an image may have.\n"},
      {"an image that never ends", "Read { name A file /dev/zero }\n" + copy, "",
       "morvane: Node A: Cannot read the image /dev/zero: it is not a regular file.\n"},
      {"a folder named like an image", "Read { name A file dir.png }\n" + copy, "",
       "morvane: Node A: Cannot read the image dir.png: it is a folder, not a file.\n"},
      {"a Write over the file a Read reads",
       "Read { name A file a.exr }\nWrite { name W inputs {A} file ./a.exr }\n", "",
       "morvane: Node W would write ./a.exr at frame 1, which Read A reads: give it a file of its "
       "own.\n"},
      {"a Write over a frame of a sequence that a Read reads",
       "Read { name A file seq.####.exr }\nWrite { name W inputs {A} file seq.####.exr }\n",
       "--frames 1-2",
       "morvane: Node W would write seq.0001.exr at frame 1, which Read A reads: give it a file "
       "of its own.\n"},
      {"two Writes writing one file",
       "Read { name A file a.exr }\n" + copy +
           "Write { name V inputs {A} file out/../out/a.png }\n",
       "",
       "morvane: Node V would write out/../out/a.png at frame 1, which Write W writes too: give "
       "it a file of its own.\n"},
      {"an output folder that is a file",
       "Read { name A file a.exr }\nWrite { name W inputs {A} file notes.txt/a.png }\n", "",
       "morvane: Node W: Cannot write notes.txt/a.png: notes.txt is not a folder.\n"},
      {"a frame number wider than a file name",
       "Read { name A file a.exr }\nWrite { name W inputs {A} file out/" + std::string(300, '#') +
           ".png }\n",
       "",
       "morvane: Node W: Cannot write out/" + std::string(299, '0') +
           "1.png: its name is longer than the 255 bytes a file name may have.\n"},
  };
  write_coded_image("a.exr", 8, 6);
  write_coded_image("seq.0001.exr", 8, 6);
  write_coded_image("seq.0002.exr", 8, 6);
  std::filesystem::copy_file(MORVANE_TEST_DATA "/claims_42000_square.png", path("claims.png"));
  std::filesystem::create_directory(path("dir.png"));
  write_file("notes.txt", "not a folder\n");
  const std::vector<std::string> before = files();
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("s.zy", c.script);
    const RunResult run = morvane("render s.zy " + c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
    std::vector<std::string> expected = before;
    expected.insert(std::upper_bound(expected.begin(), expected.end(), "s.zy"), "s.zy");
    EXPECT_THAT(files(), ElementsAreArray(expected));
  }
}

TEST_F(FilesTest, AScriptThatNeverEndsAndBadCountsAreRefused) {
  RunResult run = morvane("render /dev/zero");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "morvane: Cannot read the script /dev/zero: it is not a regular file.\n");
  write_file("s.zy", "Constant { name C }\nWrite { name W inputs {C} file out.png }\n");
  for (const char* args : {"--threads 65537", "--threads 1025", "--threads 4294967297", "--proxy 0",
                           "--proxy 1.5", "--proxy -0.5"}) {
    SCOPED_TRACE(args);
    run = morvane("render s.zy " + std::string(args));
    EXPECT_NE(run.status, 0);
    EXPECT_THAT(run.err, HasSubstr(std::string(args).substr(0, 7)));
  }
  EXPECT_THAT(files(), ElementsAreArray({"s.zy"}));
  const RunResult help = morvane("render --help");
  EXPECT_THAT(help.out, HasSubstr("0 to 1024"));
  run = morvane("render s.zy --threads 1024 --quiet");
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(FilesTest, ADamagedImageIsOneLine) {
  // libpng prints its own line and hands the fault back in three more.
  write_coded_image("a.exr", 64, 48);
  write_file("to_png.zy", "Read { name A file a.exr }\nWrite { name W inputs {A} file a.png }\n");
  ASSERT_EQ(morvane("render to_png.zy --quiet").status, 0);
  std::string bytes = read_file("a.png");  // its pixel data made nonsense
  for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 40; ++i) bytes[i] ^= 0x5a;
  write_file("a.png", bytes);
  write_file("s.zy", "Read { name A file a.png }\nWrite { name W inputs {A} file out.png }\n");
  const RunResult run = morvane("render s.zy");
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, ::testing::StartsWith("morvane: Node A: Cannot read the image a.png: "));
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_THAT(files(), ElementsAre("a.exr", "a.png", "s.zy", "to_png.zy"));
}

// Every file the processes started while it lives may make is at most
// `bytes` long: a disk that fills up, without privileges.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

void write_noise(const std::string& path, int size) {
  ImagePlane plane(Box(0, 0, size, size), Mask_RGBA);
  std::mt19937 noise(7);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      for (int c = 0; c < 4; ++c) plane.writable_pixel(x, y)[c] = (noise() % 65536) / 65535.0f;
  write_image(path, plane, size, size, SampleType::Float);
}

TEST_F(FilesTest, AFullDiskFailsTheFrameNamingTheFileAndLeavesNothingOfIt) {
  // Frame 1 is small, frame 2 does not fit: the first stays, nothing of the
  // second is left, the third is never begun.
  write_noise(path("in.0001.exr"), 4);
  write_noise(path("in.0002.exr"), 300);
  write_noise(path("in.0003.exr"), 300);
  for (const char* file : {"o.####.png", "o.####.jpg"}) {
    SCOPED_TRACE(file);
    write_file("s.zy", "Read { name A file in.####.exr }\nWrite { name W inputs {A} file out/" +
                           std::string(file) + " datatype uint" +
                           (std::string(file).find("png") != std::string::npos ? "16" : "8") +
                           " }\n");
    RunResult run;
    {
      const FileSizeLimit limit(64 * 1024);
      run = morvane("render s.zy --frames 1-3");
    }
    const std::string first = frame_file_name("out/" + std::string(file), 1);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Wrote frame 1 to " + first + " (1 of 3).\nmorvane: Node W: Cannot write " +
                           frame_file_name("out/" + std::string(file), 2) + ": File too large.\n");
    EXPECT_THAT(files(), ElementsAre("in.0001.exr", "in.0002.exr", "in.0003.exr", first, "s.zy"));
    EXPECT_EQ(read_image(first).width, 4);
    std::filesystem::remove_all(path("out"));
  }
}

TEST_F(FilesTest, AProxyRenderShowsFullSizePositionsAtTheScale) {
  // The warp maps full-size output position d to input position d / 2 + (8, 2);
  // red and green of the input say where a sample was taken, in thousandths
  // of a full-size pixel.
  write_coded_image("a.exr", 160, 120);
  const std::vector<std::pair<double, double>> dst = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  std::vector<std::pair<double, double>> src;
  for (const auto& [x, y] : dst) src.emplace_back(x / 2 + 8, y / 2 + 2);
  write_file("warp.zy",
             "Read { name A file a.exr }\nMorvane { name M inputs {A} showwhat srcwarp "
             "curveres 1\n srcgrid {" +
                 curve_text(src) + "}\n dstgrid {" + curve_text(dst) +
                 "}\n}\nWrite { name W inputs {M} file out.exr datatype float }\n");
  RunResult run = morvane("render warp.zy --proxy 0.5");
  ASSERT_EQ(run.status, 0) << run.err;
  ImageFile out = read_image("out.exr");
  EXPECT_EQ(out.width, 80);
  EXPECT_EQ(out.height, 60);
  // Output pixel (10, 4): full size (21, 9), mapped to (18.5, 6.5).
  EXPECT_NEAR(out.plane.at(10, 4, Chan_Red) * 1000, 18.5f, 1e-2);
  EXPECT_NEAR(out.plane.at(10, 4, Chan_Green) * 1000, 6.5f, 1e-2);

  struct Size {
    const char* scale;
    int width, height;
  };
  for (const Size& s : {Size{"0.3", 48, 36}, Size{"0.01", 2, 1}, Size{"0.001", 1, 1}}) {
    SCOPED_TRACE(s.scale);
    run = morvane("render warp.zy --proxy " + std::string(s.scale));
    ASSERT_EQ(run.status, 0) << run.err;
    out = read_image("out.exr");
    EXPECT_EQ(out.width, s.width);
    EXPECT_EQ(out.height, s.height);
  }
  // Scale 1 is the full-size render, to the bit.
  ASSERT_EQ(morvane("render warp.zy").status, 0);
  const ImageFile full = read_image("out.exr");
  ASSERT_EQ(morvane("render warp.zy --proxy 1").status, 0);
  EXPECT_EQ(largest_difference(read_image("out.exr").plane, full.plane, Box(0, 0, 160, 120)), 0.0f);
}

// Writes an 8-bit (float for the formats of floats) image of noise, detail
// that does not compress away, with the library itself: some formats the
// program reads it cannot write.
void write_noise_file(const std::string& path, const std::string& compression) {
  auto out = OIIO::ImageOutput::create(path);
  ASSERT_TRUE(out) << OIIO::geterror();
  const bool floats = path.size() > 4 && (path.substr(path.size() - 4) == ".exr" ||
                                          path.substr(path.size() - 4) == ".hdr" ||
                                          path.substr(path.size() - 5) == ".fits");
  OIIO::ImageSpec spec(64, 48, 3, floats ? OIIO::TypeDesc::FLOAT : OIIO::TypeDesc::UINT8);
  if (!compression.empty()) spec.attribute("compression", compression);
  std::vector<float> pixels(64 * 48 * 3);
  std::mt19937 noise(3);
  for (float& v : pixels) v = 0.1f + static_cast<float>(noise() % 800) / 1000.0f;
  ASSERT_TRUE(out->open(path, spec) && out->write_image(OIIO::TypeDesc::FLOAT, pixels.data()) &&
              out->close())
      << out->geterror();
}

TEST_F(FilesTest, AnImageCutShortIsRefusedNamingTheFileInEveryFormat) {
  // Each format OpenImageIO writes here, cut to half its bytes: some
  // libraries refuse the file, others fill what is missing and only note it.
  struct Format {
    const char* file;
    std::string compression;
  };
  const std::vector<Format> formats = {
      {"cut.png", ""},          {"cut.jpg", ""},  {"cut.tif", ""},        {"cut-lzw.tif", "lzw"},
      {"cut-none.tif", "none"}, {"cut.exr", ""},  {"cut-piz.exr", "piz"}, {"cut-none.exr", "none"},
      {"cut.bmp", ""},          {"cut.tga", ""},  {"cut.ppm", ""},        {"cut.hdr", ""},
      {"cut.dpx", ""},          {"cut.sgi", ""},  {"cut.rla", ""},        {"cut.iff", ""},
      {"cut.fits", ""},         {"cut.webp", ""}, {"cut.jp2", ""},        {"cut.ico", ""},
      {"cut.gif", ""},          {"cut.heic", ""},
  };
  for (const Format& f : formats) {
    SCOPED_TRACE(f.file);
    write_noise_file(path(f.file), f.compression);
    // The whole file renders.
    write_file("s.zy", "Read { name A file " + std::string(f.file) +
                           " }\nWrite { name W inputs {A} file out.exr }\n");
    RunResult run = morvane("render s.zy --quiet");
    ASSERT_EQ(run.status, 0) << run.err;
    std::filesystem::remove(path("out.exr"));

    const std::string bytes = read_file(f.file);
    write_file(f.file, bytes.substr(0, bytes.size() / 2));
    // Under LeakSanitizer: OpenImageIO's PNG reader leaks on a cut file (see
    // tests/lsan.supp), and the suppression finds the leak by its caller only
    // through the slow unwinder, libstdc++ having no frame pointers. After
    // its HDR reader refused a cut file, with paths as long as this test's,
    // the sanitizer's own tracer crashes at exit: there the leak check is off.
    const auto options = [](const char* name, const std::string& more) {
      const char* now = std::getenv(name);
      return std::string(name) + "='" + (now ? now : "") + more + "' ";
    };
    const bool hdr = std::string(f.file) == "cut.hdr";
    run = morvane("render s.zy", options("LSAN_OPTIONS", ":fast_unwind_on_malloc=0") +
                                     (hdr ? options("ASAN_OPTIONS", ":detect_leaks=0") : ""));
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, ::testing::StartsWith("morvane: Node A: Cannot read the image " +
                                               std::string(f.file) + ": "));
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(path("out.exr")));
  }
}

// A special file of each kind a write must not replace; false when this
// process may not make one (a device needs privileges).
bool make_special(const std::string& path, const std::string& kind) {
  if (kind == "a folder") return std::filesystem::create_directory(path);
  if (kind == "a pipe") return mkfifo(path.c_str(), 0644) == 0;
  return mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;  // as /dev/null
}

mode_t mode_of(const std::string& path) {
  struct stat status {};
  lstat(path.c_str(), &status);
  return status.st_mode;
}

TEST_F(FilesTest, AFolderADeviceOrAPipeIsNeverWrittenOver) {
  write_coded_image("a.exr", 8, 6);
  for (const std::string kind : {"a folder", "a device", "a pipe"}) {
    SCOPED_TRACE(kind);
    std::filesystem::remove_all(path("out"));
    std::filesystem::create_directories(path("out"));
    if (!make_special(path("out/special.png"), kind)) {
      EXPECT_EQ(kind, "a device") << "only a device may need privileges to make";
      continue;
    }
    const mode_t before = mode_of(path("out/special.png"));
    std::filesystem::create_symlink("special.png", path("out/link.png"));
    struct Case {
      std::string args, err;
    };
    const std::string reason = kind + ", not a regular file.\n";
    const std::vector<Case> cases = {
        // A Write onto it, directly, through a link, and as one frame of a sequence.
        {"render s.zy --set W.file=out/special.png",
         "morvane: Node W: Cannot write out/special.png: it is " + reason},
        {"render s.zy --set W.file=out/link.png",
         "morvane: Node W: Cannot write out/link.png: its symbolic link leads to "
         "out/special.png, which is " +
             reason},
        {"render s.zy --set W.file=out/%d.png --set W.file=out/fr.##.png --frames 1-2",
         "morvane: Node W: Cannot write out/fr.02.png: it is " + reason},
        // The viewer's picture and its saved script.
        {"draw s.zy -o out/special.png --node A",
         "morvane: Cannot write out/special.png: it is " + reason},
        {"draw s.zy -o pic.png --node A --save out/link.png",
         "morvane: Cannot write out/link.png: its symbolic link leads to out/special.png, which "
         "is " +
             reason},
        // The scripts that track, suggest and new save.
        {"track s.zy --node M --knob srcgrid --frames 1-2 --save out/special.png",
         "morvane: Cannot write out/special.png: it is " + reason},
        {"suggest s.zy --node M --save out/link.png",
         "morvane: Cannot write out/link.png: its symbolic link leads to out/special.png, which "
         "is " +
             reason},
        {"new a.exr a.exr -o out/special.png --force",
         "morvane: Cannot write out/special.png: it is " + reason},
    };
    write_file("s.zy", "Read { name A file a.exr }\nWrite { name W inputs {A} file out.png }\n");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.args);
      if (c.args.find("fr.##") != std::string::npos) {
        std::filesystem::remove(path("out/fr.02.png"));
        std::filesystem::rename(path("out/special.png"), path("out/fr.02.png"));
      }
      const RunResult run = morvane(c.args, "", 60);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, c.err);
      if (c.args.find("fr.##") != std::string::npos)
        std::filesystem::rename(path("out/fr.02.png"), path("out/special.png"));
      EXPECT_EQ(mode_of(path("out/special.png")), before) << "it was replaced";
      EXPECT_TRUE(S_ISLNK(mode_of(path("out/link.png"))));
    }
    EXPECT_THAT(files(), ElementsAre("a.exr", "s.zy")) << "nothing else was written";
  }
}

TEST_F(FilesTest, AWriteThroughALinkWritesTheFileItLeadsToKeepingItsMode) {
  write_coded_image("a.exr", 8, 6);
  write_file("s.zy", "Read { name A file a.exr }\nWrite { name W inputs {A} file out/a.exr }\n");
  std::filesystem::create_directories(path("real"));
  std::filesystem::create_directories(path("out"));
  write_file("real/a.exr", "an older frame");
  std::filesystem::permissions(path("real/a.exr"), std::filesystem::perms(0600));
  std::filesystem::create_symlink("../real/a.exr", path("out/a.exr"));
  const RunResult run = morvane("render s.zy --quiet");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(S_ISLNK(mode_of(path("out/a.exr"))));
  EXPECT_EQ(mode_of(path("real/a.exr")) & 07777, 0600u);
  EXPECT_EQ(read_image("real/a.exr").width, 8);
  // Nothing beside them: no temporary file left in either folder.
  for (const char* folder : {"out", "real"})
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path(folder)), {}), 1) << folder;
}

TEST_F(FilesTest, ATextFileThatIsNoRegularFileIsRefusedAtOnce) {
  // Scripts and events files: a pipe no one writes to (a wait for ever if
  // opened as a file), a folder (once read as an empty file), a device
  // without end, and a file past the bound.
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0644), 0);
  std::filesystem::create_directory(path("folder"));
  write_file("huge", "");
  std::filesystem::resize_file(path("huge"), (uint64_t{256} << 20) + 1);
  write_coded_image("a.exr", 8, 6);
  write_file("s.zy", "Read { name A file a.exr }\nWrite { name W inputs {A} file out.png }\n");
  const std::string too_long =
      ": it is 268435457 bytes long, more than the 256 MB a text file may have.\n";
  struct Case {
    std::string args, err;
  };
  const std::vector<Case> cases = {
      {"script pipe", "morvane: Cannot read the script pipe: it is not a regular file.\n"},
      {"render pipe", "morvane: Cannot read the script pipe: it is not a regular file.\n"},
      {"script folder", "morvane: Cannot read the script folder: it is a folder.\n"},
      {"script huge", "morvane: Cannot read the script huge" + too_long},
      {"draw s.zy -o pic.png --node A --save saved.zy --events pipe",
       "morvane: Cannot read the events file pipe: it is not a regular file.\n"},
      {"draw s.zy -o pic.png --node A --save saved.zy --events folder",
       "morvane: Cannot read the events file folder: it is a folder.\n"},
      {"draw s.zy -o pic.png --node A --save saved.zy --events /dev/zero",
       "morvane: Cannot read the events file /dev/zero: it is not a regular file.\n"},
      {"draw s.zy -o pic.png --node A --save saved.zy --events huge",
       "morvane: Cannot read the events file huge" + too_long},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const RunResult run = morvane(c.args, "", 60);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
  // Neither the picture nor the script was saved.
  EXPECT_THAT(files(), ElementsAre("a.exr", "huge", "s.zy"));
}

TEST_F(FilesTest, AfterAFrameFailsNoLaterFrameIsPutInPlace) {
  // Frame 3 does not fit the disk; the frames after it are small and may be
  // encoded already, but frames go into place in order.
  for (int f = 1; f <= 5; ++f)
    write_noise(path("in.000" + std::to_string(f) + ".exr"), f == 3 ? 300 : 4);
  write_file("s.zy",
             "Read { name A file in.####.exr }\nWrite { name W inputs {A} file "
             "out/o.####.png datatype uint16 }\n");
  RunResult run;
  {
    const FileSizeLimit limit(64 * 1024);
    run = morvane("render s.zy --frames 1-5");
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "Wrote frame 1 to out/o.0001.png (1 of 5).\nWrote frame 2 to out/o.0002.png (2 of "
            "5).\nmorvane: Node W: Cannot write out/o.0003.png: File too large.\n");
  EXPECT_THAT(files(), ElementsAre("in.0001.exr", "in.0002.exr", "in.0003.exr", "in.0004.exr",
                                   "in.0005.exr", "out/o.0001.png", "out/o.0002.png", "s.zy"));
}

}  // namespace
}  // namespace morvane_test
