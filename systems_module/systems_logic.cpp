// Setup, battery top-up, G-meter and auto-start preparation. Owns setupDone,
// the G-meter table, the last G-meter position written and the voltage sent.
#include "systems_logic.h"

#include <math.h>  // isnan

#include "../host_sdk/gauge_sdk.h"
#include "../host_sdk/key_events.h"
#include "../host_sdk/simconnect_client.h"
#include "calculator_access.h"
#include "systems_globals.h"

bool setupDone = false;
LookupTable gmeterTable;

enum : ID32 {
    KEY_SETUP_FULL_RANGE = 0x100E7,  // sent once at setup with FULL_RANGE_VALUE
};
enum : UINT32 { FULL_RANGE_VALUE = 16383 };  // the top of a key event's 14-bit range

static const char* const GForceVar = "A:G FORCE, GForce";
static const char* const GMeterVar = "L:kx4_gmeter, number";
static const char* const TankSelectorVar = "A:FUEL TANK SELECTOR:1, enum";
static const char* const PanelSelectorVar = "L:kx4_fuelselector, number";

enum { PANEL_SELECTOR_WANTED = 2, TANK_SELECTOR_WANTED = 6 };

// The G-meter's scale: G from MIN_G to MAX_G, the needle's position (in the
// gauge's own units, 10 a G) from MIN_NEEDLE to MAX_NEEDLE.
static const double MIN_G = -4.0;
static const double MAX_G = 12.0;
static const double MIN_NEEDLE = 0.0;
static const double MAX_NEEDLE = 160.0;
static const double ONE_G_NEEDLE = 50.0;

// A battery reading below LOW_BATTERY_VOLTS is topped up by TOP_UP_VOLTS.
static const double LOW_BATTERY_VOLTS = 20.0;
static const double TOP_UP_VOLTS = 1.0;

// A G that is not a number leaves the needle where it was; before any
// position was written, that is the one for 1 G.
static double lastGMeterPosition = ONE_G_NEEDLE;
static double sentBatteryVolts = 0.0;  // by the last top-up

// Each new start in the same load appends the points again; lookups read the
// same, since they see the first sorted run and the first and last points.
// Once a whole run no longer fits, the table keeps the runs it has instead of
// growing with every start (a part run would change the last point).
void SetupOnce() {
    static const LookupPoint points[] = {{-4, 0},  {-2, 20}, {0, 40},   {2, 60},  {4, 80},
                                         {6, 100}, {8, 120}, {10, 140}, {12, 160}};
    const int count = static_cast<int>(sizeof(points) / sizeof(points[0]));
    if (gmeterTable.room() >= count) {
        for (const LookupPoint& p : points) gmeterTable.addPoint(p.x, p.y);
    }
    setVarInt(PanelSelectorVar, PANEL_SELECTOR_WANTED);
    trigger_key_event(KEY_FUEL_SELECTOR_SET, TANK_SELECTOR_WANTED);
    trigger_key_event(KEY_SETUP_FULL_RANGE, FULL_RANGE_VALUE);
    setupDone = true;
}

// The simulator answers with new data only when the voltage changed, so
// until it does every update sends the same value again. Before the first
// data message the 0.0 in batteryVolts is no reading at all: topping up from
// it would write 1 V over a healthy battery.
void TopUpBattery() {
    if (!batteryReceived) return;
    if (!(batteryVolts < LOW_BATTERY_VOLTS)) return;
    sentBatteryVolts = batteryVolts + TOP_UP_VOLTS;
    lastResult = SimConnect_SetDataOnSimObject(simHandle, BatteryDefinition, SIMCONNECT_OBJECT_ID_USER, 0, 0,
                                               sizeof(sentBatteryVolts), &sentBatteryVolts);
}

void UpdateGMeter() {
    double g = getVarDouble(GForceVar);
    if (isnan(g)) {
        setVarDouble(GMeterVar, lastGMeterPosition);
        return;
    }
    g = clampValue(g, MIN_G, MAX_G);
    double p = gmeterTable.valueAt(g);
    p = clampValue(p, MIN_NEEDLE, MAX_NEEDLE);
    lastGMeterPosition = p;
    setVarDouble(GMeterVar, p);
}

// The event was held back by the module's group; it goes on below that group
// only after both selectors are in place.
void OnAutoStart(DWORD data) {
    if (getVarInt(PanelSelectorVar) != PANEL_SELECTOR_WANTED) setVarInt(PanelSelectorVar, PANEL_SELECTOR_WANTED);
    if (getVarInt(TankSelectorVar) != TANK_SELECTOR_WANTED) {
        trigger_key_event(KEY_FUEL_SELECTOR_SET, TANK_SELECTOR_WANTED);
    }
    SimConnect_TransmitClientEvent(simHandle, SIMCONNECT_OBJECT_ID_USER, AutoStartEvent, data,
                                   SIMCONNECT_GROUP_PRIORITY_STANDARD, SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY);
}
