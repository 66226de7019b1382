#!/usr/bin/env bash
# Makes the project's own effect sounds, as MP3: the praise chime (three rising notes that fade) in
# OUTDIR, and in RESOURCESDIR the class-cancelled sound (falling notes) and the parent-check sound (two
# soft knocks).
# Usage: make-sounds.sh FFMPEG OUTDIR RESOURCESDIR
set -euo pipefail

ffmpeg="$1"
out="$2"
resources="$3"
mkdir -p "$out" "$resources"
# Commas inside a filter argument are escaped.
note() { echo "0.35*sin(2*PI*$1*(t-$2))*exp(-$3*(t-$2))*gte(t\\,$2)"; }
chime="$(note 523.25 0 5)+$(note 659.25 0.14 5)+$(note 783.99 0.28 3.5)+$(note 1046.5 0.42 3)"
"$ffmpeg" -nostdin -hide_banner -loglevel error -y -f lavfi -i "aevalsrc=${chime}:s=44100:d=1.6" \
    -c:a libmp3lame -b:a 96k -fflags +bitexact "$out/praiseSoundEffect.mp3.tmp.mp3"
# Renamed only when complete, so an interrupted run never leaves a half file behind.
mv -f "$out/praiseSoundEffect.mp3.tmp.mp3" "$out/praiseSoundEffect.mp3"

falling="$(note 659.25 0 4)+$(note 523.25 0.22 4)+$(note 392.00 0.44 3)"
"$ffmpeg" -nostdin -hide_banner -loglevel error -y -f lavfi -i "aevalsrc=${falling}:s=44100:d=1.5" \
    -c:a libmp3lame -b:a 96k -fflags +bitexact "$resources/classcancel.mp3.tmp.mp3"
mv -f "$resources/classcancel.mp3.tmp.mp3" "$resources/classcancel.mp3"

knock="$(note 880 0 9)+$(note 1174.66 0.16 9)"
"$ffmpeg" -nostdin -hide_banner -loglevel error -y -f lavfi -i "aevalsrc=${knock}:s=44100:d=0.7" \
    -c:a libmp3lame -b:a 96k -fflags +bitexact "$resources/helpdeskLock.mp3.tmp.mp3"
mv -f "$resources/helpdeskLock.mp3.tmp.mp3" "$resources/helpdeskLock.mp3"
