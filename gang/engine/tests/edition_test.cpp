// The gang editions' figures against the gang firmware's, and the tables
// the editions differ by.
#include "engine/setup/edition.h"

#include <gtest/gtest.h>

#include "protocol/gang_opcodes.h"

namespace {

// Compares the edition tables with the gang protocol's constants and with literal values, then
// checks the lookups that depend on the selected edition. Engine_Set_Edition changes state shared
// by the whole process, so a test selects an edition before it calls such a lookup, and TearDown
// puts the single edition back for whichever test runs next. The first test reads the tables
// directly and selects nothing.
class Editions : public ::testing::Test {
 protected:
  void TearDown() override { Engine_Set_Edition(kSingleEdition); }
};

TEST_F(Editions, GangPiecesAreTheGangFirmwares) {
  // The two gang editions agree on these four figures; their read pieces differ and are checked
  // after the loop.
  for (const EngineEdition* e : {&kGangProgramEdition, &kGangLibraryEdition}) {
    EXPECT_EQ(e->dataPiece, protocol::kGangSameDataPiece) << e->name;
    EXPECT_EQ(e->perTargetPiece, protocol::kGangPerTargetPiece) << e->name;
    EXPECT_EQ(e->lineWaitDivisor, static_cast<int32_t>(protocol::kGangWaitCountUs)) << e->name;
    EXPECT_EQ(e->targets, protocol::kGangTargets) << e->name;
  }
  EXPECT_EQ(kGangProgramEdition.readPiece, protocol::kGangReadPiece);
  // The library's reply buffer takes 120 bytes of every target.
  EXPECT_EQ(kGangLibraryEdition.readPiece, 120);
  EXPECT_EQ(kSingleEdition.dataPiece, 52);
  EXPECT_EQ(kSingleEdition.lineWaitDivisor, 13);
}

TEST_F(Editions, EraseModesByNumbering) {
  struct Case {
    const EngineEdition* edition;
    int32_t mode;
    EraseKind kind;
  };
  // The same number means different things by edition: mode 3 is kUser in the single edition but
  // kUsed in the gang program's. Numbers outside the list, such as -1 and 9, are refused by the
  // single edition and erase nothing in the gang program's.
  const Case cases[] = {
      {&kSingleEdition, 0, EraseKind::kNone},           {&kSingleEdition, 1, EraseKind::kAll},
      {&kSingleEdition, 2, EraseKind::kUsed},           {&kSingleEdition, 3, EraseKind::kUser},
      {&kSingleEdition, 4, EraseKind::kRefused},        {&kSingleEdition, 5, EraseKind::kRefused},
      {&kSingleEdition, -1, EraseKind::kRefused},       {&kSingleEdition, 9, EraseKind::kRefused},
      {&kSingleLibraryEdition, 4, EraseKind::kRefused}, {&kGangProgramEdition, 0, EraseKind::kNone},
      {&kGangProgramEdition, 1, EraseKind::kAll},       {&kGangProgramEdition, 2, EraseKind::kNone},
      {&kGangProgramEdition, 3, EraseKind::kUsed},      {&kGangProgramEdition, 4, EraseKind::kUser},
      {&kGangProgramEdition, 5, EraseKind::kNone},      {&kGangProgramEdition, 9, EraseKind::kNone},
      {&kGangProgramEdition, -1, EraseKind::kNone},
  };
  for (const Case& c : cases) {
    Engine_Set_Edition(*c.edition);
    EXPECT_EQ(Engine_Erase_Kind(c.mode), c.kind) << c.edition->name << " mode " << c.mode;
  }
}

TEST_F(Editions, SettleWaitAndAdapterTypes) {
  Engine_Set_Edition(kGangProgramEdition);
  // The gang program edition turns a setting of 0 into 100 ms and keeps 2000, while the single
  // edition answers 50 for the same 2000.
  EXPECT_EQ(Engine_Settle_Ms(0), 100);
  EXPECT_EQ(Engine_Settle_Ms(2000), 2000);
  for (int32_t type : {5, 6, 7, 8}) EXPECT_EQ(Engine_Supports_Adapter(type), 1) << type;
  for (int32_t type : {1, 2, 3, 4, 9}) EXPECT_EQ(Engine_Supports_Adapter(type), 0) << type;
  Engine_Set_Edition(kSingleEdition);
  EXPECT_EQ(Engine_Settle_Ms(2000), 50);
}

TEST_F(Editions, FirmwareEachGangTypeAccepts) {
  Engine_Set_Edition(kGangProgramEdition);
  struct Case {
    int32_t type;
    int32_t soc;
    uint64_t id;
  };
  const Case cases[] = {
      {8, 0, 0xC111'A529'A129ull},
      {7, 3, 0xC011'A429'A029ull},
      {5, 2, 128},
      {5, 1, 129},
      {6, 2, 128},
      {6, 0, 129},
  };
  for (const Case& c : cases) {
    const FirmwareAcceptRow* row = Engine_Firmware_Row(c.type, c.soc);
    // A type without a row yields null, as type 4 does below, so this has to stop the test before
    // row is read.
    ASSERT_NE(row, nullptr) << c.type;
    EXPECT_EQ(row->firmwareId, c.id) << c.type << " " << c.soc;
    EXPECT_EQ(row->tableCheck, c.type <= 6);
  }
  EXPECT_EQ(Engine_Firmware_Row(4, 2), nullptr);
  Engine_Set_Edition(kSingleEdition);
  EXPECT_EQ(Engine_Firmware_Row(8, 0)->firmwareId, 0xC111'A521'A121ull);
}

}  // namespace
