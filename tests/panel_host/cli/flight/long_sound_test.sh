#!/usr/bin/env bash
# A run's sound past what a RIFF file's sizes hold (4 GB, some 6.2 hours;
# here the limit lowered by the tests' KX4_TEST_WAV_PLAIN_LIMIT) is written
# as RF64: sox reads it, with the samples of the plain file of the same run,
# steps.wav likewise, and the verdicts are kept (run and suite). A module
# that never made a sound device leaves no sound.wav, steps.wav or
# sound.png, not even while it runs (the spinning module's run ended by its
# time limit), and its page and run.json are whole.
#   long_sound_test.sh SOURCE BIN
set -u
top=$1 bin=$2 host=$2/panelhost.exe
. "$top/tools/wine_env.sh"
no_audio_driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/aircraft"
cp "$top/tests/panel_host/cli/suite/aircraft/starter.scn" "$top/tests/panel_host/cli/suite/aircraft/sound.ini" \
  "$top/examples/demo_aircraft/"*.wav "$top/tests/panel_host/cli/suite/ended/spin.scn" "$bin/misbehaving/spin.dll" \
  "$top/examples/demo_aircraft/systems.scn" "$work/aircraft/"
cd "$work"
fail=0
bad() { echo "FAILED: $1"; fail=1; }
fly() {  # OUT [ENV...]: starter.scn's run, its exit status in OUT.rc
  local out=$1; shift
  env "$@" wine "$host" run --scenario aircraft/starter.scn --out "$out" --no-device --host-clock --quiet >"$out.log" 2>&1
  echo $? >"$out.rc"
}
expectations() { node -e 'const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  for (const e of r.expectations) console.log([e.line, e.met, e.found].join(" | "));' "$1/run.json"; }

fly plain
fly wide KX4_TEST_WAV_PLAIN_LIMIT=100000
for out in plain wide; do [ "$(cat $out.rc)" = 0 ] || { bad "$out: exit $(cat $out.rc)"; cat $out.log; }; done
[ "$(head -c 4 plain/sound.wav)" = RIFF ] || bad "a short run's sound.wav is not plain RIFF"
[ "$(head -c 4 wide/sound.wav)" = RF64 ] || bad "sound.wav past the limit is not RF64"
[ "$(head -c 4 wide/steps.wav)" = RF64 ] || bad "steps.wav past the limit is not RF64"
cmp -s <(sox plain/sound.wav -t raw - 2>/dev/null) <(sox wide/sound.wav -t raw - 2>&1) ||
  bad "sox does not read the RF64 sound.wav as the plain one's samples"
[ "$(soxi -s plain/steps.wav)" = "$(soxi -s wide/steps.wav 2>&1)" ] || bad "sox does not read the RF64 steps.wav whole"
[ "$(soxi -s wide/sound.wav 2>&1)" -gt 25000 ] || bad "the RF64 file does not reach past the lowered limit"
[ "$(expectations plain)" = "$(expectations wide)" ] || bad "the verdicts differ with RF64"
[ -s wide/report.html ] && [ -s wide/sound.png ] || bad "the RF64 run left no page or picture"

# The suite keeps its verdicts too.
said=$(KX4_TEST_WAV_PLAIN_LIMIT=100000 wine "$host" test aircraft -k starter --out suite 2>&1 | tr -d '\r')
echo "$said" | grep -Eq '^met +starter\.scn +5 of 5 met' || { bad "the suite with RF64 sound:"; echo "$said"; }
[ "$(head -c 4 suite/starter/sound.wav)" = RF64 ] || bad "the suite's run did not write RF64"

# No sound device: no sound files, even from a run ended midway.
mkdir -p quiet spin && : >quiet/sound.wav
wine "$host" run --scenario aircraft/systems.scn --out quiet --no-device --host-clock --quiet >quiet.log 2>&1
rc=$?
[ $rc = 0 ] || { bad "systems.scn: exit $rc"; cat quiet.log; }
for file in sound.wav steps.wav sound.png; do [ ! -e "quiet/$file" ] || bad "a run without a sound device left $file"; done
[ -s quiet/run.json ] && [ -s quiet/report.html ] || bad "a run without a sound device left no run.json or page"
node -e 'const r = JSON.parse(require("fs").readFileSync("quiet/run.json", "utf8")); if (!r.expectations.length) process.exit(1)' ||
  bad "run.json without sound holds no expectations"
wine "$host" run --scenario aircraft/spin.scn --out spin --no-device --host-clock --quiet --timeout 2 >spin.log 2>&1
[ ! -e spin/sound.wav ] || bad "a run without a sound device wrote sound.wav while it ran"
exit $fail
