// The stand-in host reads a gauge's mouse-area list as the simulator does:
// with the SDK's stride and record types, refusing a list that lacks its
// closing records. Lists made here, for both widths.
#include <gtest/gtest.h>

#include <vector>

#include "gauge_host/panel_host.h"

using namespace panelhost;

namespace {

MOUSERECT Record(UINT32 type) {
    MOUSERECT r = {};
    r.rectType = type;
    r.cursor = -1;
    return r;
}

struct ListCase {
    const char* name;
    std::vector<UINT32> types;
    bool valid;
    size_t read;  // records read, the closing one included
};

const ListCase ListCases[] = {
    {"empty list", {MOUSE_RECT_PARENT, MOUSE_RECT_END_PARENT, MOUSE_RECT_EOL}, true, 3},
    {"one area", {MOUSE_RECT_PARENT, MOUSE_RECT_CHILD, MOUSE_RECT_END_PARENT, MOUSE_RECT_EOL}, true, 4},
    {"nested parents", {1, 1, 4, 3, 3, 0}, true, 6},
    {"end of list inside a parent", {MOUSE_RECT_PARENT, MOUSE_RECT_EOL}, false, 2},
    {"closing a parent never opened", {MOUSE_RECT_END_PARENT, MOUSE_RECT_EOL}, false, 1},
    {"unknown record type", {MOUSE_RECT_PARENT, 7, MOUSE_RECT_END_PARENT, MOUSE_RECT_EOL}, false, 2},
};

}  // namespace

TEST(MouseAreaList, ReadWithTheSdkStrideAndTypes) {
    for (const ListCase& c : ListCases) {
        SCOPED_TRACE(c.name);
        std::vector<MOUSERECT> list;
        for (UINT32 type : c.types) list.push_back(Record(type));
        MouseAreaList read = ReadMouseAreas(list.data());
        EXPECT_EQ(c.valid, read.valid) << read.problem;
        EXPECT_EQ(c.valid, read.problem.empty());
        EXPECT_EQ(c.read, read.records.size());
    }
}

TEST(MouseAreaList, NoEndWithinTheLimitIsRefused) {
    std::vector<MOUSERECT> list(MOUSE_LIST_LIMIT + 8, Record(MOUSE_RECT_CHILD));
    MouseAreaList read = ReadMouseAreas(list.data());
    EXPECT_FALSE(read.valid);
    EXPECT_EQ(static_cast<size_t>(MOUSE_LIST_LIMIT), read.records.size());
    EXPECT_NE(std::string::npos, read.problem.find("no end-of-list record"));
}

TEST(MouseAreaList, NoListIsAValidEmptyOne) {
    MouseAreaList read = ReadMouseAreas(nullptr);
    EXPECT_TRUE(read.valid);
    EXPECT_TRUE(read.records.empty());
}
