// LVarSlot's resolution rules against the stand-in host's named variables.
#include <gtest/gtest.h>

#include <string>

#include "gauge_host/panel_host.h"
#include "sound_module/state/lvar_slot.h"

using namespace panelhost;

// Drives one slot through Attach, Rename, Read, Write and WriteNamed and judges it by its
// identifier, its name, the host's variables and how often the host was asked to register or
// merely check a name. The host's state and the import table are shared, so they are set up anew
// before each test. The call counts cover everything since the last ClearCalls, which is why tests
// clear them after preparing a slot.
class LVarSlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHost();
        ImportTable.panelsEntry.fnPtr = FunctionTable();
        ResetSlot(&slot);
    }
    size_t Registers() { return CountCalls(PANELS_REGISTER_NAMED_VARIABLE); }
    size_t Checks() { return CountCalls(PANELS_CHECK_NAMED_VARIABLE); }
    LVarSlot slot;
};

TEST_F(LVarSlotTest, NewSlotIsEmptyAndUnresolved) {
    EXPECT_EQ(-1, slot.id);
    EXPECT_STREQ("", slot.name);
    EXPECT_EQ(0.0, slot.value);
    slot.Write(5);
    EXPECT_TRUE(VarNames().empty()) << "a write to an unnamed slot has no effect";
    EXPECT_EQ(0.0, slot.Read());
}

TEST_F(LVarSlotTest, AttachCreatesTheVariableAndFetchesItsValue) {
    slot.Attach("fresh");
    EXPECT_TRUE(HasVar("fresh"));
    EXPECT_EQ(VarId("fresh"), slot.id);
    SetVar("existing", 7.5);
    slot.Attach("existing");
    EXPECT_EQ(VarId("existing"), slot.id);
    EXPECT_EQ(7.5, slot.value);
}

TEST_F(LVarSlotTest, ReadAndWriteResolveAZeroIdentifierFirst) {
    SetVar("engine", 2);
    // An identifier of 0 with a name set counts as unresolved for Read and Write, so the first
    // access looks "engine" up by name.
    slot.id = 0;
    snprintf(slot.name, sizeof(slot.name), "engine");
    ClearCalls();
    EXPECT_EQ(2.0, slot.Read());
    EXPECT_EQ(1u, Checks());
    slot.Write(4);
    EXPECT_EQ(4.0, GetVar("engine"));
    EXPECT_EQ(1u, Checks()) << "resolved once, then by identifier only";
    EXPECT_EQ(0u, Registers());
}

TEST_F(LVarSlotTest, ReadAndWriteNeverCreate) {
    snprintf(slot.name, sizeof(slot.name), "nobody");
    slot.Write(3);
    EXPECT_EQ(0.0, slot.Read());
    EXPECT_FALSE(HasVar("nobody"));
    EXPECT_EQ(0u, Registers());
}

TEST_F(LVarSlotTest, RenameOfAResolvedSlotOnlyLooksTheNewNameUp) {
    slot.Attach("first");
    ClearCalls();
    // The slot still holds the identifier of "first", so Rename checks without registering. That
    // failed check leaves the identifier negative, which sends the next Rename down the
    // registering path.
    slot.Rename("second");
    EXPECT_EQ(0u, Registers());
    EXPECT_FALSE(HasVar("second"));
    EXPECT_LT(slot.id, 0) << "no such variable: unresolved";
    slot.Rename("third");
    EXPECT_TRUE(HasVar("third")) << "an unresolved slot registers";
    EXPECT_EQ(VarId("third"), slot.id);
}

TEST_F(LVarSlotTest, WriteNamedRegistersOnlyWhileTheIdentifierIsNegative) {
    slot.WriteNamed("version", 10);
    EXPECT_EQ(10.0, GetVar("version"));
    slot.id = 0;
    ClearCalls();
    slot.WriteNamed("other", 1);
    EXPECT_EQ(0u, Registers()) << "identifier 0 is not negative";
    EXPECT_FALSE(HasVar("other"));
}

TEST_F(LVarSlotTest, NameThatDoesNotFitIsRefusedNotCut) {
    // With the terminator, 259 characters take 260 bytes, so one more character no longer fits.
    std::string longName(259, 'a');
    slot.Attach(longName.c_str());
    EXPECT_TRUE(HasVar(longName)) << "259 characters fit";
    std::string tooLong(260, 'b');
    ClearCalls();
    for (int op = 0; op < 3; ++op) {
        // Only this pass starts from a resolved slot, so it shows that a refusal also clears the
        // old name and identifier.
        if (op == 0) slot.Attach(tooLong.c_str());
        if (op == 1) slot.Rename(tooLong.c_str());
        if (op == 2) slot.WriteNamed(tooLong.c_str(), 1);
        EXPECT_EQ(0u, Registers());
        EXPECT_STREQ("", slot.name);
        EXPECT_EQ(-1, slot.id);
    }
    EXPECT_EQ(1u, VarNames().size());
}

TEST(TruncateToIntTest, TruncatesTowardZeroAndHoldsTheEnds) {
    struct Case {
        double in;
        int32_t out;
    } cases[] = {{1.9, 1}, {-0.5, 0}, {-1.9, -1}, {1e12, INT32_MAX}, {-1e12, INT32_MIN}, {0.0 / 0.0, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.out, TruncateToInt(c.in)) << c.in;
}
