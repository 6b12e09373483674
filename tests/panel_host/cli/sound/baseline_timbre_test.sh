#!/usr/bin/env bash
# A builder's aircraft whose sound baseline hears pitch and timbre, through
# panelhost test and run in this build's width: an engine loop and a 9 kHz
# whine of the same file format, its baseline taken with --update-baselines.
# Then:
#   (a) the whine swapped for a 5 kHz one of the same level fails the suite:
#       one unmet a channel naming the span, the band, its levels then and
#       now and the sounds playing, nothing of the level; and the scenario's
#       own `expect band 9k` (the whine, alone before the engine starts, is
#       at 9 kHz) is unmet too;
#   (b) the whine re-encoded at 8 bits, or resampled from 22050 to 44100 Hz: met;
#   (c) every sound 1 dB quieter: met; (d) 6 dB quieter: unmet by its level, not its bands;
#   (e) two renders of the scenario write byte-identical baselines, and the
#       other width's panelhost (where it is built) the same bytes;
#   (f) a baseline written before bands were kept (no bands lines) compares
#       its levels and lanes alone: met with the 5 kHz whine, unmet 6 dB quieter;
#   and --band-tolerance 30 lets the 5 kHz whine pass.
# The WAV files are made here by sox.
#   baseline_timbre_test.sh SOURCE PANELHOST
set -u
top=$1 host=$2
. "$top/tools/wine_env.sh"
no_audio_driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail=0
said=""

mkdir aircraft wavs
sox -n -r 22050 -b 16 -c 1 wavs/engine.wav synth 1 sine 180 sine 360 sine 720 remix 1-3 gain -14
sox -n -r 22050 -b 16 -c 1 wavs/whine.wav synth 1 sine 9000 gain -20
sox -n -r 22050 -b 16 -c 1 wavs/whine5k.wav synth 1 sine 5000 gain -20
cp wavs/engine.wav wavs/whine.wav aircraft/
cat > aircraft/sound.ini <<'INI'
[Config]
MaxSounds=2
[Sounds]
Sound00=engine.wav
Sound01=whine.wav
[LVars]
Lvar00=engine
Lvar01=whine
INI
cat > aircraft/whine.scn <<'SCN'
module kx4_sound.gau
ini sound.ini
rate 18
at 0.3s set whine 2
at 0.8s set engine 2
at 2.5s set whine 0
at 2.8s set engine 0
at 3s expect sound from 0.4s to 2.4s
expect band 9k from 0.35s to 0.75s
SCN

suite() {  # ARGS...: what the suite said, then "exit N"
  said=$(wine "$host" test aircraft --out out "$@" 2>&1 | tr -d '\r'; echo "exit ${PIPESTATUS[0]}")
}
expect() {  # WHAT PATTERN: the last suite said a line matching PATTERN
  echo "$said" | grep -Eq -- "$2" && return 0
  echo "FAILED: $1: no line matching '$2' in:"; echo "$said" | sed 's/^/    /'; fail=1
}
refuse() {  # WHAT PATTERN: the last suite said no line matching PATTERN
  echo "$said" | grep -Eq -- "$2" || return 0
  echo "FAILED: $1: a line matching '$2' in:"; echo "$said" | sed 's/^/    /'; fail=1
}
sounds() {  # ENGINE WHINE [SOX EFFECT...]: the aircraft's two files, made from wavs/ with the effect
  local engine=$1 whine=$2; shift 2
  sox "wavs/$engine" aircraft/engine.wav "$@"
  sox "wavs/$whine" aircraft/whine.wav "$@"
}
encoded() {  # WHINE SOX FORMAT OPTION...: the whine written in another format
  local whine=$1; shift
  cp wavs/engine.wav aircraft/engine.wav
  sox "wavs/$whine" "$@" aircraft/whine.wav
}

suite --update-baselines
expect "the baseline taken" '^baselines written beside each scenario'
grep -qx 'bands 63 125 250 500 1000 2000 4000 8000 16000' aircraft/whine.baseline &&
  grep -qE '^band 1\.00 1\.01( -?[0-9]+){9} \|( -?[0-9]+){9}$' aircraft/whine.baseline &&
  grep -qx 'lane Sound01 0.333 looping rate 22050 file 22050' aircraft/whine.baseline ||
  { echo "FAILED: the baseline keeps no bands or no file's rate:"; grep -E '^(bands|lane)' aircraft/whine.baseline; fail=1; }
suite
expect "the same render: met" '^met +whine\.scn +3 of 3 met'

# (a) Another take at another pitch, the same level: the bands say so, the level does not.
sounds engine.wav whine5k.wav
suite
expect "a 5 kHz whine: unmet" '^exit 1$'
expect "a 5 kHz whine: the scenario's own band" 'whine\.scn:9: expect band 9k from 0\.35s to 0\.75s: the loudest is the 4 kHz band \(2\.8 to 5\.7 kHz\) at -[0-9.]+ dBFS; the 8 kHz band \(5\.7 to 11\.3 kHz\) at -[0-9.]+ dBFS'
band='(the 4 kHz band \(2\.8 to 5\.7 kHz\)|the 16 kHz band \(11\.3 to 22\.6 kHz\))'
for side in left right; do
  expect "a 5 kHz whine on the $side" "whine\.baseline:[0-9]+: the sound's spectrum as its baseline: from 0\.3[0-9] s to 2\.5[0-9] s on the $side in $band: -[0-9]+( to -[0-9]+)? dBFS \(lines [0-9]+ to [0-9]+\) in the baseline, -[0-9.]+ dBFS now, in a level of -[0-9.]+ dBFS then and -[0-9.]+ dBFS now.*; playing then and now: Sound00 \(engine\), Sound01 \(whine\)$"
done
refuse "a 5 kHz whine: no level differs" 'the sound as its baseline: from'
refuse "a 5 kHz whine: no lane differs" 'the lane of'
suite --band-tolerance 30
expect "a 5 kHz whine within 30 dB of its bands: its own band alone unmet" 'whine\.scn +2 of 3 met'
refuse "a 5 kHz whine within 30 dB of its bands: the baseline met" 'as its baseline'

# (b) The same file at 8 bits, and resampled to 44100 Hz: the same sound.
encoded whine.wav -b 8
suite
expect "the whine at 8 bits: met" '^met +whine\.scn +3 of 3 met'
encoded whine.wav -r 44100
suite
expect "the whine at 44100 Hz: met" '^met +whine\.scn +3 of 3 met'

# (c) (d) Louder or quieter as a whole.
sounds engine.wav whine.wav vol 0.891
suite
expect "1 dB quieter: met" '^met +whine\.scn +3 of 3 met'
sounds engine.wav whine.wav vol 0.5
suite
expect "6 dB quieter: unmet" '^exit 1$'
expect "6 dB quieter: by its level" "whine\.baseline:[0-9]+: the sound as its baseline: from 0\.3[0-9] s to 2\.8[0-9] s on the left: "
refuse "6 dB quieter: not by its bands" "spectrum as its baseline"

# (e) Two renders, and the other width's, write the same bytes.
sounds engine.wav whine.wav
scenario=$(winepath -w "$work/aircraft/whine.scn" 2>/dev/null)
for n in 1 2; do
  wine "$host" run --scenario "$scenario" --host-clock --no-device --quiet --write-baseline "$(winepath -w "$work/run$n.baseline" 2>/dev/null)" \
    >/dev/null 2>&1 || { echo "FAILED: run $n did not write its baseline"; fail=1; }
done
cmp -s run1.baseline run2.baseline && cmp -s run1.baseline aircraft/whine.baseline ||
  { echo "FAILED: two renders of one scenario wrote different baselines"; diff run1.baseline run2.baseline | head; fail=1; }
bin=$(dirname "$host")
case $(basename "$(dirname "$bin")") in i686) other=x86_64 ;; *) other=i686 ;; esac
other_host=$bin/../../$other/bin/panelhost.exe
if [ -e "$other_host" ]; then
  wine "$other_host" run --scenario "$scenario" --host-clock --no-device --quiet \
    --write-baseline "$(winepath -w "$work/other.baseline" 2>/dev/null)" >/dev/null 2>&1
  cmp -s run1.baseline other.baseline || { echo "FAILED: the $other panelhost wrote another baseline"; diff run1.baseline other.baseline | head; fail=1; }
else
  echo "the other width's baseline not compared: $other_host is not built"
fi

# (f) A baseline of before the bands were kept: its levels and lanes compared alone.
sed -i '/^band/d' aircraft/whine.baseline
sounds engine.wav whine5k.wav
suite
expect "an old baseline, a 5 kHz whine: its levels and lanes met, its own band not" 'whine\.scn +2 of 3 met'
refuse "an old baseline: nothing of it unmet" "as its baseline"
sounds engine.wav whine.wav vol 0.5
suite
expect "an old baseline, 6 dB quieter: unmet by its level" "whine\.baseline:[0-9]+: the sound as its baseline: from 0\.3[0-9] s"

[ $fail = 0 ] && echo "the baseline hears another pitch in its bands, lets the same sound re-encoded or 1 dB quieter pass, writes the same bytes in both widths and reads its older form"
exit $fail
