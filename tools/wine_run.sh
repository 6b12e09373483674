#!/usr/bin/env bash
# Runs a Windows program in the project's Wine prefix, headless, with ALSA
# pointed at a capture file of its own (KX4_CAPTURE_FILE, 2 channels,
# 48000 Hz, 32-bit float) so that what it plays can be checked.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/tools/wine_env.sh"
capdir=${KX4_CAPTURE_DIR:-$here/build/capture}
mkdir -p "$capdir"
tag=$(basename "$1" .exe)-$$
export KX4_CAPTURE_FILE=$capdir/$tag.raw
export ALSA_CONFIG_PATH=$capdir/$tag.asoundrc
cat > "$ALSA_CONFIG_PATH" <<ALSA
pcm.!default { type file slave.pcm "nullpcm" file "$KX4_CAPTURE_FILE" format "raw" }
pcm.nullpcm { type null }
ALSA
wine "$@"
rc=$?
[ -n "${KX4_KEEP_CAPTURE:-}" ] || rm -f "$KX4_CAPTURE_FILE" "$ALSA_CONFIG_PATH"
exit $rc
