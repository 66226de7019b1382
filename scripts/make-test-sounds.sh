#!/usr/bin/env bash
# Makes the device check's speaker-test sounds: a short rising tune for the student build and a
# short chime for the teacher build, as MP3. Usage: make-test-sounds.sh FFMPEG OUTDIR
set -euo pipefail

ffmpeg="$1"
out="$2"
mkdir -p "$out"
run() { "$ffmpeg" -nostdin -hide_banner -loglevel error -y "$@"; }

# Commas inside the expressions are escaped for the filter graph.
# Four notes of 0.6 s each (C5, E5, G5, C5), softened at every note's start and end.
student="0.35*sin(2*PI*if(lt(t\,0.6)\,523.25\,if(lt(t\,1.2)\,659.25\,if(lt(t\,1.8)\,783.99\,523.25)))*t)*min(1\,10*mod(t\,0.6))*min(1\,10*(0.6-mod(t\,0.6)))"
# A two-tone chime that fades out over three seconds.
teacher="0.35*(sin(2*PI*880*t)+0.5*sin(2*PI*1318.5*t))*exp(-1.2*t)*min(1\,40*t)"
run -f lavfi -i "aevalsrc=${student}:s=44100:d=2.4" -ac 2 -c:a libmp3lame -b:a 96k -fflags +bitexact \
    "$out/studentPlayerTest.mp3.tmp.mp3"
run -f lavfi -i "aevalsrc=${teacher}:s=44100:d=3" -ac 2 -c:a libmp3lame -b:a 96k -fflags +bitexact \
    "$out/teacherPlayerTest.mp3.tmp.mp3"
# Renamed only when complete, so an interrupted run never leaves a half file behind.
for f in studentPlayerTest.mp3 teacherPlayerTest.mp3; do
    mv -f "$out/$f.tmp.mp3" "$out/$f"
done
