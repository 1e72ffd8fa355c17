// The file primitives on the editor's handle and the file check: byte order,
// short and failed transfers, and which headers pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "document/FileIo.h"
#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "entry/PluginMain.h"
#include "host/Host.h"

namespace mirelle {
namespace {

using Bytes = std::vector<uint8_t>;

// Takes the number apart by shifts, so the bytes do not depend on the machine's own order:
// Be32(16) is 00 00 00 10. The tests build input and expected output with it, apart from the code
// they check.
Bytes Be32(uint32_t v) {
  return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A test puts a file's handle into the call block with Use, then calls the file functions on
// File(), which makes a new CallFile from the block each time. The functions are called directly
// here, not through editor.Call.
class FileIoTest : public ::testing::Test {
 protected:
  FileIoTest() : editor(&PluginMain) {}

  // The call block's file becomes `file`; the block is the module's current.
  void Use(const editor::EditorFile& file) {
    // The block gets the handle the file has at this moment, so a test that wants a closed file
    // must close it before calling Use. Otherwise `file` must outlive the calls made on File().
    editor.Block().fileHandle = file.Handle();
    // The recorder keeps the first message it gets, so one left from the case before would hide
    // what this case records.
    messages.Clear();
  }

  // A file opened for reading and writing, positioned at 0.
  editor::EditorFile Scratch() {
    // Kept in the fixture so that a test can read the file back by name after closing it.
    path = editor::TemporaryPath(".bin");
    return editor::EditorFile::CreateForWriting(path);
  }

  ~FileIoTest() override {
    // The path stays empty in tests that never call Scratch, and these have nothing to remove.
    if (!path.empty()) std::remove(path.c_str());
  }

  // The call block's file as the stages get it.
  CallFile File() { return CallFile::Of(editor.Block()); }
  // This member hides the function of the same name, so the call needs mirelle:: in front to reach
  // the one under test.
  bool CheckFileHeader() { return mirelle::CheckFileHeader(File(), messages); }

  editor::Editor editor;
  MessageRecorder messages;  // the test's own recorder
  std::string path;
};

struct Int32Case {
  Bytes bytes;
  int32_t value;
};

// The four different bytes of 01 02 03 04 make any swap visible; 00 00 00 10 read in the opposite
// order would give 0x10000000. A first byte of 0x80 or more tests the sign: FF FF FF EC is 2^32 -
// 20 as unsigned and must come out as -20.
TEST_F(FileIoTest, ReadInt32BEPutsTheFirstByteMostSignificant) {
  const Int32Case cases[] = {
      {{0x00, 0x00, 0x00, 0x10}, 16},
      {{0xFF, 0xFF, 0xFF, 0xEC}, -20},
      {{0x01, 0x02, 0x03, 0x04}, 0x01020304},
      {{0x80, 0x00, 0x00, 0x00}, INT32_MIN},
      {{0x7F, 0xFF, 0xFF, 0xFF}, INT32_MAX},
      {{'L', 'A', 'Y', 'R'}, 0x4C415952},
  };
  for (const Int32Case& c : cases) {
    editor::EditorFile file = editor::EditorFile::FromBytes(c.bytes);
    Use(file);
    int32_t value = 0;
    EXPECT_EQ(File().ReadInt32BE(&value), NoError);
    EXPECT_EQ(value, c.value);
  }
}

// Compares the raw file with Be32 instead of reading it back through ReadInt32BE, where the same
// mistake on both sides would cancel out.
TEST_F(FileIoTest, WriteInt32BEIsTheInverseOfReading) {
  const int32_t values[] = {0, 16, -20, 0x01020304, INT32_MIN, INT32_MAX};
  editor::EditorFile file = Scratch();
  Use(file);
  for (int32_t v : values) ASSERT_EQ(File().WriteInt32BE(v), NoError);
  file.Close();

  const Bytes written = editor::ReadWholeFile(path);
  Bytes expected;
  for (int32_t v : values) {
    const Bytes b = Be32(uint32_t(v));
    expected.insert(expected.end(), b.begin(), b.end());
  }
  EXPECT_EQ(written, expected);
}

TEST_F(FileIoTest, ReadsAdvanceThePosition) {
  editor::EditorFile file =
      editor::EditorFile::FromBytes(Concat({Be32(7), Be32(8), {'x', 'y'}}));
  Use(file);
  int32_t first = 0, second = 0;
  char tail[2] = {};
  // Each call works on a CallFile of its own, so the reads follow on only because the position
  // belongs to the handle. The ten bytes split into 4 + 4 + 2, which leaves nothing for the last
  // read.
  ASSERT_EQ(File().ReadInt32BE(&first), NoError);
  ASSERT_EQ(File().ReadInt32BE(&second), NoError);
  ASSERT_EQ(File().ReadBytes(2, tail), NoError);
  EXPECT_EQ(first, 7);
  EXPECT_EQ(second, 8);
  EXPECT_EQ(std::string(tail, 2), "xy");
  EXPECT_EQ(File().ReadBytes(1, tail), ReadFailed);  // at the end
}

// `fileBytes` is how many 0x5A bytes the file holds; `withBuffer` false passes a null pointer.
struct ReadCase {
  const char* what;
  size_t fileBytes;
  int32_t count;
  bool withBuffer;
  Result expected;
};

// A short read fails as a whole: asking for 11 of 10 bytes gives ReadFailed, not a partial
// success. Asking for zero bytes succeeds even on an empty file, so a transfer of nothing is no
// error by itself.
TEST_F(FileIoTest, ReadBytesFailsOnShortReadsAndMissingBuffers) {
  const ReadCase cases[] = {
      {"exact", 10, 10, true, NoError},
      {"fewer than asked", 10, 11, true, ReadFailed},
      {"empty file", 0, 1, true, ReadFailed},
      {"nothing asked", 0, 0, true, NoError},
      {"no buffer", 10, 4, false, ReadFailed},
      {"negative count", 10, -1, true, ReadFailed},
  };
  for (const ReadCase& c : cases) {
    editor::EditorFile file =
        editor::EditorFile::FromBytes(Bytes(c.fileBytes, 0x5A));
    Use(file);
    // Sixteen bytes are room enough for the largest count asked here, 11.
    Bytes buffer(16, 0);
    EXPECT_EQ(File().ReadBytes(c.count, c.withBuffer ? buffer.data() : nullptr),
              c.expected)
        << c.what;
    if (!c.withBuffer) {
      // Nothing was read: the first bytes are still there.
      int32_t value = 0;
      EXPECT_EQ(File().ReadInt32BE(&value), NoError) << c.what;
      EXPECT_EQ(value, 0x5A5A5A5A) << c.what;
    }
  }
}

TEST_F(FileIoTest, ReadInt32BEFailsOnFilesShorterThanFourBytes) {
  for (size_t n : {0, 1, 2, 3}) {
    editor::EditorFile file = editor::EditorFile::FromBytes(Bytes(n, 1));
    Use(file);
    int32_t value = 0;
    EXPECT_EQ(File().ReadInt32BE(&value), ReadFailed) << n;
  }
}

// The result tells the direction: reads give ReadFailed, writes give WriteFailed, and positioning
// gives false.
TEST_F(FileIoTest, TransfersOnAnUnusableHandleFail) {
  editor::EditorFile closed = editor::EditorFile::FromBytes(Be32(1));
  closed.Close();  // the handle is now the invalid one
  Use(closed);
  int32_t value = 0;
  uint8_t buffer[4] = {};
  EXPECT_EQ(File().ReadInt32BE(&value), ReadFailed);
  EXPECT_EQ(File().ReadBytes(4, buffer), ReadFailed);
  EXPECT_EQ(File().WriteInt32BE(1), WriteFailed);
  EXPECT_EQ(File().WriteBytes(4, buffer), WriteFailed);
  EXPECT_FALSE(File().SetPositionFromStart(0));
}

// Buffer and count are valid here, so only the handle's missing write access can make the calls
// fail.
TEST_F(FileIoTest, WritingToAFileOpenedForReadingFails) {
  editor::EditorFile file = editor::EditorFile::FromBytes(Be32(1));
  Use(file);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(File().WriteBytes(4, bytes), WriteFailed);
  EXPECT_EQ(File().WriteInt32BE(5), WriteFailed);
}

// `bytesInFile` is compared after the call, so a refused write must also have left the file empty.
struct WriteCase {
  const char* what;
  int32_t count;
  bool withBuffer;
  Result expected;
  size_t bytesInFile;
};

// A null buffer is refused whatever the count, even zero, while zero bytes from a real buffer
// succeed.
TEST_F(FileIoTest, WriteBytesNeedsABufferAndASaneCount) {
  const WriteCase cases[] = {
      {"some bytes", 6, true, NoError, 6},
      {"zero bytes with a buffer", 0, true, NoError, 0},
      {"zero bytes without a buffer", 0, false, WriteFailed, 0},
      {"bytes without a buffer", 6, false, WriteFailed, 0},
      // Would read far past the caller's buffer.
      {"negative count", -1, true, WriteFailed, 0},
  };
  const uint8_t source[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
  for (const WriteCase& c : cases) {
    editor::EditorFile file = Scratch();
    Use(file);
    EXPECT_EQ(File().WriteBytes(c.count, c.withBuffer ? source : nullptr),
              c.expected)
        << c.what;
    file.Close();
    EXPECT_EQ(editor::ReadWholeFile(path).size(), c.bytesInFile) << c.what;
  }
}

struct PositionCase {
  int32_t offset;
  bool reported;
};

TEST_F(FileIoTest, PositioningSucceedsOnlyWhenTheAskedPositionIsReported) {
  // Past the end is a position like any other; before the start is none,
  // even though the system's failure value equals the offset -1 as unsigned.
  const PositionCase cases[] = {{0, true},   {5, true},   {8, true},
                                {100, true}, {-1, false}, {INT32_MIN, false}};
  // In this file of 8 bytes, 5 lies inside, 8 is the end itself and 100 lies beyond it. For -1,
  // comparing only the returned position with the offset would find 0xFFFFFFFF on both sides and
  // report success.
  for (const PositionCase& c : cases) {
    editor::EditorFile file = editor::EditorFile::FromBytes(Bytes(8, 0));
    Use(file);
    EXPECT_EQ(File().SetPositionFromStart(c.offset), c.reported) << c.offset;
  }
}

TEST_F(FileIoTest, AMultiMegabyteBlockMovesByOneWriteAndOneRead) {
  // The 3 extra bytes make the size odd, 9437187, so it is no multiple of an even block size.
  Bytes block(9 * 1024 * 1024 + 3);
  uint32_t seed = 12345;
  for (uint8_t& b : block) {
    // Unsigned arithmetic wraps, so every run gets the same bytes. The low bits of such a
    // generator repeat after short cycles; taking bits 16 to 23 makes a displaced or repeated
    // piece show.
    seed = seed * 1103515245u + 12345u;
    b = uint8_t(seed >> 16);
  }
  editor::EditorFile file = Scratch();
  Use(file);
  ASSERT_EQ(File().WriteBytes(int32_t(block.size()), block.data()), NoError);
  ASSERT_TRUE(File().SetPositionFromStart(0));
  Bytes back(block.size());
  ASSERT_EQ(File().ReadBytes(int32_t(back.size()), back.data()), NoError);
  EXPECT_TRUE(back == block);
  // The position is now at the end, so this failure shows that the file holds no more than the
  // block.
  EXPECT_EQ(File().ReadBytes(1, back.data()), ReadFailed);
}

// ---- CheckFileHeader ------------------------------------------------------

struct HeaderCase {
  const char* what;
  Bytes file;
  bool passes;
  const char* message;
};

// Lays out the twelve bytes CheckFileHeader reads. The length may be any number, since the check
// does not judge it.
Bytes Header(uint32_t magic, uint32_t length, uint32_t version) {
  return Concat({Be32(magic), Be32(length), Be32(version)});
}

// The ASCII codes of K, N, V and S with the first letter in the highest byte, as ReadInt32BE
// returns them.
constexpr uint32_t Knvs = 0x4B4E5653;

// The magic must match exactly, the length is ignored and the version is compared as a signed
// number: 0xFFFFFFFF is -1 and passes, while 2 is refused. Only a refused version records a text;
// a wrong magic or a file shorter than twelve bytes fails without one.
TEST_F(FileIoTest, CheckFileHeaderAcceptsKnvsUpToVersionOne) {
  const Bytes twelve = Header(Knvs, 16, 1);
  const Bytes fullHeader = Concat({twelve, Be32(640), Be32(480), Be32(1)});
  const HeaderCase cases[] = {
      {"a written header", fullHeader, true, ""},
      {"exactly twelve bytes", twelve, true, ""},
      {"version 0", Header(Knvs, 16, 0), true, ""},
      {"version -1", Header(Knvs, 16, 0xFFFFFFFF), true, ""},
      {"lowest version", Header(Knvs, 16, 0x80000000), true, ""},
      {"header length 0", Header(Knvs, 0, 1), true, ""},
      {"header length 100", Header(Knvs, 100, 1), true, ""},
      {"header length -1", Header(Knvs, 0xFFFFFFFF, 1), true, ""},
      {"version 2", Header(Knvs, 16, 2), false, "file is a newer version"},
      {"highest version", Header(Knvs, 16, 0x7FFFFFFF), false,
       "file is a newer version"},
      {"other magic", Header(0x4B4E5654, 16, 1), false, ""},
      {"lower-case magic", Header(0x6B6E7673, 16, 1), false, ""},
      {"magic in little-endian order", Header(0x53564E4B, 16, 1), false, ""},
      {"an INFO chunk first", Header(0x494E464F, 16, 1), false, ""},
      {"empty file", {}, false, ""},
      {"magic only", Be32(Knvs), false, ""},
      {"no version", Concat({Be32(Knvs), Be32(16)}), false, ""},
      {"eleven bytes", Bytes(twelve.begin(), twelve.end() - 1), false, ""},
  };
  for (const HeaderCase& c : cases) {
    editor::EditorFile file = editor::EditorFile::FromBytes(c.file);
    Use(file);
    EXPECT_EQ(CheckFileHeader(), c.passes) << c.what;
    EXPECT_EQ(messages.text, c.message) << c.what;
  }
}

TEST_F(FileIoTest, CheckFileHeaderStartsAtZeroAndStopsAtTwelve) {
  editor::EditorFile file = editor::EditorFile::FromBytes(
      Concat({Header(Knvs, 16, 1), Be32(0x11223344)}));
  Use(file);
  // Offset 8 is where the version starts: a check that read on from here would take 1 for the
  // magic and fail.
  ASSERT_TRUE(File().SetPositionFromStart(8));  // wherever the editor left it
  ASSERT_TRUE(CheckFileHeader());
  int32_t next = 0;
  // The check leaves the position right behind the version, so a caller can read on from byte 12.
  ASSERT_EQ(File().ReadInt32BE(&next), NoError);
  EXPECT_EQ(next, 0x11223344);
}

TEST_F(FileIoTest, CheckFileHeaderOnAnUnusableHandleFailsSilently) {
  // The bytes form a valid header, so the failure can come only from the handle.
  editor::EditorFile closed =
      editor::EditorFile::FromBytes(Header(Knvs, 16, 1));
  closed.Close();
  Use(closed);
  EXPECT_FALSE(CheckFileHeader());
  EXPECT_EQ(messages.text, "");
}

TEST_F(FileIoTest, AnEarlierMessageOfTheCallWins) {
  editor::EditorFile file = editor::EditorFile::FromBytes(Header(Knvs, 16, 2));
  Use(file);
  // Must follow Use, which clears the recorder. Version 2 would record its own text, but the first
  // one stays, and the result is false all the same.
  messages.Record("an earlier message");
  EXPECT_FALSE(CheckFileHeader());
  EXPECT_EQ(messages.text, "an earlier message");
  messages.Clear();
}

// Temporary files of the editor are made under names that cannot be
// foreseen (a link planted at a foreseen name would be written through).
TEST(EditorTemporaryFiles, NamesCannotBeForeseen) {
  const std::string first = editor::TemporaryPath(".bin");
  const std::string second = editor::TemporaryPath(".bin");
  // Past the process and the counter: random digits that differ.
  EXPECT_NE(first.substr(first.rfind('_')), second.substr(second.rfind('_')));
  editor::EditorFile file = editor::EditorFile::FromBytes({1, 2, 3});
  EXPECT_TRUE(file.IsOpen());
}

}  // namespace
}  // namespace mirelle
