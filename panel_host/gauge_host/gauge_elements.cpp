// What the simulator reads of a gauge's elements and mouse areas: the needles'
// value callbacks at their place in the needle record, each needle's source
// token variable, and the mouse-area list walked with the SDK's stride.
#include "host_internal.h"

namespace panelhost {

enum {
    ELEMENT_DEPTH_LIMIT = 8,    // levels of child lists followed
    ELEMENT_CHILD_LIMIT = 64,   // entries read from one child list
};

const std::vector<NeedleCallRecord>& NeedleCalls() { return State().needleCalls; }
size_t UninitialisedLookups() { return State().uninitialisedLookups; }

// The simulator reads a needle's source variable as a token variable; number 0
// means the needle has none, and nothing is looked up.
static void CallNeedle(ELEMENT_NEEDLE* needle) {
    if (needle->sourceVar.id != 0) {
        needle->sourceVar.previous = needle->sourceVar.value;
        needle->sourceVar.value.n = TokenValue(needle->sourceVar.id);
    }
    if (needle->valueCallback == nullptr) return;
    double value = needle->valueCallback(needle);
    if (State().keepRecords) State().needleCalls.push_back({needle, needle->sourceVar.id, value});
}

static void WalkElements(PELEMENT_HEADER element, int depth) {
    if (element == nullptr || depth >= ELEMENT_DEPTH_LIMIT) return;
    if (element->elementType == ELEMENT_TYPE_NEEDLE) CallNeedle(reinterpret_cast<ELEMENT_NEEDLE*>(element));
    if (element->nextElement == nullptr) return;
    for (int i = 0; i < ELEMENT_CHILD_LIMIT && element->nextElement[i] != nullptr; ++i) {
        WalkElements(element->nextElement[i], depth + 1);
    }
}

void CallNeedles(PELEMENT_HEADER head) { WalkElements(head, 0); }

// Parents open and close in pairs; the list ends with its end-of-list record.
MouseAreaList ReadMouseAreas(const MOUSERECT* list) {
    MouseAreaList result;
    if (list == nullptr) {
        result.valid = true;
        return result;
    }
    int openParents = 0;
    for (int i = 0; i < MOUSE_LIST_LIMIT; ++i) {
        const MOUSERECT& record = list[i];
        result.records.push_back(record);
        switch (record.rectType) {
            case MOUSE_RECT_EOL:
                if (openParents != 0) {
                    result.problem = FormatText("record %d ends the list inside a parent", i);
                    return result;
                }
                result.valid = true;
                return result;
            case MOUSE_RECT_PARENT:
                ++openParents;
                break;
            case MOUSE_RECT_END_PARENT:
                if (openParents == 0) {
                    result.problem = FormatText("record %d closes a parent that was not opened", i);
                    return result;
                }
                --openParents;
                break;
            case MOUSE_RECT_CHILD:
            case MOUSE_RECT_USER:
                break;
            default:
                result.problem = FormatText("record %d has the unknown type %u", i, record.rectType);
                return result;
        }
    }
    result.problem = FormatText("no end-of-list record within %d records", MOUSE_LIST_LIMIT);
    return result;
}

}  // namespace panelhost
