#!/usr/bin/env bash
# Synthesises the program's short sounds with ffmpeg: mono, 44.1 kHz, MP3.
# usage: sounds.sh OUT_DIR
set -euo pipefail
out=${1:?usage: sounds.sh OUT_DIR}
mkdir -p "$out"

# note(f, start, decay): a soft bell partial starting at `start` seconds.
note() { echo "(gte(t,$2)*exp(-(t-$2)*$3)*(sin(2*PI*$1*(t-$2))+0.35*sin(4*PI*$1*(t-$2))+0.12*sin(6*PI*$1*(t-$2))))"; }

make() { # name, duration, expression
    ffmpeg -v error -y -f lavfi -i "aevalsrc='$3':s=44100:d=$2" \
        -af "afade=t=in:d=0.004,afade=t=out:st=$(awk "BEGIN{printf \"%.3f\", $2 - 0.05}"):d=0.05,volume=0.9" \
        -ac 1 -c:a libmp3lame -b:a 96k "$out/$1"
}

# A dry wooden tick for every second of the countdown.
make countdown.mp3 0.25 "0.5*$(note 1320 0 38)+0.3*$(note 2640 0 60)"
# Right answer: a bright rising third and fifth.
make right.mp3 0.7 "0.30*$(note 1046.5 0 7)+0.30*$(note 1318.5 0.09 7)+0.34*$(note 1568 0.18 5)"
# Wrong answer or time out: two low falling notes, soft rather than harsh.
make wrong.mp3 0.6 "0.40*$(note 311 0 6)+0.45*$(note 233 0.16 5)"
# Ranking: a short fanfare arpeggio that rings out.
make result.mp3 1.8 "0.22*$(note 523.25 0 3)+0.22*$(note 659.25 0.12 3)+0.22*$(note 783.99 0.24 3)+0.28*$(note 1046.5 0.36 2.2)+0.12*$(note 1318.5 0.36 2.2)"
