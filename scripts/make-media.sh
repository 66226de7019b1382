#!/usr/bin/env bash
# Makes the project's own media: a test-pattern video with a tone (H.264/AAC MP4), the tone alone as
# MP3 and WAV, and the video without sound. Usage: make-media.sh FFMPEG OUTDIR SECONDS
set -euo pipefail

ffmpeg="$1"
out="$2"
seconds="$3"
mkdir -p "$out"
run() { "$ffmpeg" -nostdin -hide_banner -loglevel error -y "$@"; }

video="testsrc2=size=320x240:rate=25:duration=${seconds}"
tone="sine=frequency=440:sample_rate=44100:duration=${seconds}"
# faststart puts the index first, so a player can begin before the whole file is there.
run -f lavfi -i "$video" -f lavfi -i "$tone" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
    -c:a aac -b:a 64k -movflags +faststart -shortest -fflags +bitexact "$out/tone-video.mp4.tmp.mp4"
run -f lavfi -i "$video" -an -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
    -movflags +faststart -fflags +bitexact "$out/silent-video.mp4.tmp.mp4"
run -f lavfi -i "$tone" -c:a libmp3lame -b:a 64k -fflags +bitexact "$out/tone.mp3.tmp.mp3"
run -f lavfi -i "$tone" -c:a pcm_s16le -fflags +bitexact "$out/tone.wav.tmp.wav"
# Renamed only when complete, so an interrupted run never leaves a half file behind.
for f in tone-video.mp4 silent-video.mp4 tone.mp3 tone.wav; do
    mv -f "$out/$f.tmp.${f##*.}" "$out/$f"
done
