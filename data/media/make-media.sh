#!/usr/bin/env bash
# Makes every picture, sound and music that Mediapak serves. The output is committed, so the build
# does not need these tools; run this again only to change the media.
#   data/media/make-media.sh [output-folder]     (default: this folder)
# Needs ImageMagick (convert), sox and lame.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here}
mkdir -p "$out"
CONVERT=${CONVERT:-convert}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# jpeg <convert arguments...> <output.jpg>
jpeg() {
  local target=${*: -1}
  "$CONVERT" "${@:1:$#-1}" -strip -sampling-factor 4:2:0 -quality 88 "$target"
}

# ---------------------------------------------------------------- avatars (49 x 57, drawn at 4x)
# Each row: background top, background bottom, skin, hair, hair style, shirt, eye colour, extra.
avatars=(
  "#9fd3ff #4a8fd8 #f6d3b3 #2b1d14 short #e0533d #2b2b2b none"
  "#ffd6e7 #f08cb5 #f3c9a4 #5a3520 long #ffffff #3a2a1a bow"
  "#c8f0c0 #62b35a #e8b98f #1a1a1a spiky #2f5fb3 #1f1f1f none"
  "#fff0b3 #f2b632 #f9dcc4 #c9732e bob #7a4fc2 #3b6e2e none"
  "#e3d4ff #8c6fd8 #d9a27a #101010 short #f2c230 #1a1a1a glasses"
  "#ffd9c2 #f0835a #f7d7bd #8a5a2b bun #2e9c8a #3a2a1a none"
  "#c9f1f0 #3fb3b0 #c98f66 #2a1a10 cap #d93b3b #1a1a1a cap"
  "#f0f0f0 #a9b4c2 #f4cfae #e0c070 long #3b7dd8 #3468a8 none"
  "#ffe0f0 #d66aa0 #eec3a0 #402418 bob #f5f5f5 #2b2b2b glasses"
  "#d8f5d0 #8cc63f #f9d6b8 #6b3e1e spiky #ff8c1a #2b2b2b none"
  "#d4e6ff #6a8fd0 #b97d56 #0e0e0e bun #ffd23f #1a1a1a none"
  "#fff3d6 #e0a85a #f6d0b0 #b5b5b5 short #4f6d3a #3a3a3a glasses"
  "#e6ddff #a98ce6 #f2cfb0 #d84a2b long #23395d #2f6b3a bow"
  "#ffe9e0 #ff9e80 #e6b48f #3a2616 cap #1f8a5a #1a1a1a cap"
)
n=0
for row in "${avatars[@]}"; do
  n=$((n + 1))
  read -r bgTop bgBottom skin hair style shirt eye extra <<<"$row"
  args=(-size 196x228 "gradient:${bgTop}-${bgBottom}")
  # hair that falls behind the head
  case $style in
    long) args+=(-fill "$hair" -draw "roundrectangle 38,52 158,200 40,40") ;;
    bun) args+=(-fill "$hair" -draw "circle 98,34 98,8") ;;
  esac
  args+=(-fill "$shirt" -draw "ellipse 98,236 86,62 0,360"
         -fill "$skin" -draw "rectangle 84,150 112,184"
         -fill "$skin" -draw "ellipse 47,110 9,13 0,360" -draw "ellipse 149,110 9,13 0,360"
         -fill "$skin" -draw "ellipse 98,106 50,58 0,360")
  # hair in front
  case $style in
    short) args+=(-fill "$hair" -draw "ellipse 98,78 54,36 180,360" -draw "polygon 46,80 62,62 70,86" \
                  -draw "polygon 150,80 134,62 126,86") ;;
    long) args+=(-fill "$hair" -draw "ellipse 98,76 56,38 180,360" -draw "polygon 44,78 60,70 52,150 40,150" \
                 -draw "polygon 152,78 136,70 144,150 156,150") ;;
    spiky) args+=(-fill "$hair" -draw "ellipse 98,80 52,30 180,360" \
                  -draw "polygon 50,74 56,30 74,58 84,20 98,54 112,18 122,56 142,28 146,74") ;;
    bob) args+=(-fill "$hair" -draw "ellipse 98,80 58,42 180,360" -draw "rectangle 40,78 60,132" \
                -draw "rectangle 136,78 156,132" -draw "polygon 60,80 98,62 136,80 136,92 60,92") ;;
    bun) args+=(-fill "$hair" -draw "ellipse 98,76 54,34 180,360") ;;
    cap) args+=(-fill "$shirt" -stroke "#00000040" -strokewidth 2 -draw "ellipse 98,76 56,40 180,360" \
                -draw "roundrectangle 40,70 176,86 8,8" -stroke none -fill "#ffffff" -draw "circle 98,42 98,36") ;;
  esac
  # eyes, brows, nose, mouth, cheeks
  args+=(-fill white -draw "ellipse 78,106 10,8 0,360" -draw "ellipse 118,106 10,8 0,360"
         -fill "$eye" -draw "circle 79,107 79,101" -draw "circle 119,107 119,101"
         -fill white -draw "circle 81,104 81,102" -draw "circle 121,104 121,102"
         -fill none -stroke "$hair" -strokewidth 4 -draw "path 'M 66,92 Q 78,86 90,92'"
         -draw "path 'M 106,92 Q 118,86 130,92'"
         -stroke "#00000030" -strokewidth 3 -draw "path 'M 98,112 Q 94,124 100,126'"
         -stroke "#9a3b2e" -strokewidth 4 -draw "path 'M 84,136 Q 98,148 112,136'" -stroke none
         -fill "#ff6f6f50" -draw "ellipse 66,128 9,5 0,360" -draw "ellipse 130,128 9,5 0,360")
  case $extra in
    glasses) args+=(-fill none -stroke "#222222" -strokewidth 4 -draw "circle 78,106 78,90" \
                    -draw "circle 118,106 118,90" -draw "line 94,104 102,104" -stroke none) ;;
    bow) args+=(-fill "#ff4f8b" -draw "polygon 120,50 146,38 146,66" -draw "polygon 120,50 98,38 98,64" \
                -fill "#d42f6b" -draw "circle 121,51 121,44") ;;
  esac
  # a soft frame
  args+=(-fill none -stroke "#ffffff90" -strokewidth 6 -draw "roundrectangle 3,3 192,224 14,14")
  jpeg "${args[@]}" -resize 49x57\! "$out/$(printf 'Head%03d.jpg' "$n")"
done

# ---------------------------------------------------------------- cells (140 x 45, drawn at 2x)
cell() { # name top bottom border
  jpeg -size 280x90 "gradient:$2-$3" \
    -fill none -stroke "#ffffffb0" -strokewidth 3 -draw "roundrectangle 5,5 274,84 14,14" \
    -stroke "$4" -strokewidth 4 -draw "roundrectangle 2,2 277,87 16,16" \
    -resize 140x45\! "$out/$1.jpg"
}
cell wBack "#f4f9ff" "#a9cdf2" "#3d6fa5"
cell sBack "#fffbea" "#f1d98a" "#a8822a"
cell SelPic "#fff1dc" "#ff9f40" "#c05a00"

# card back: navy with a diamond lattice
lattice=()
for x in $(seq -90 24 280); do
  lattice+=(-draw "line $x,0 $((x + 90)),90" -draw "line $((x + 90)),0 $x,90")
done
jpeg -size 280x90 "gradient:#2c4f8f-#13264d" -stroke "#ffffff26" -strokewidth 2 "${lattice[@]}" \
  -fill none -stroke "#d9b44a" -strokewidth 4 -draw "roundrectangle 6,6 273,83 12,12" \
  -stroke "#13264d" -strokewidth 4 -draw "roundrectangle 1,1 278,88 16,16" \
  -resize 140x45\! "$out/BackPic.jpg"

# backdrop of the meaning column (stretched to the column)
bands=()
for y in $(seq 0 45 480); do bands+=(-draw "line 0,$y 200,$y"); done
jpeg -size 200x480 "gradient:#fdf6e3-#e7d3a8" -stroke "#c9a96b40" -strokewidth 1 "${bands[@]}" \
  -fill none -stroke "#b8925a" -strokewidth 3 -draw "rectangle 1,1 198,478" "$out/TumblePic.jpg"

# the beam between a column and the hand (stretched vertically)
"$CONVERT" -size 45x140 "gradient:#ffffff-#7fd4ff" -rotate 90 "$work/half.png"
"$CONVERT" "$work/half.png" -flop "$work/half2.png"
"$CONVERT" "$work/half2.png" "$work/half.png" +append -resize 140x90\! "$work/beam.png"
jpeg "$work/beam.png" "$out/BeamPic.jpg"

# bursts: a star over the cell colour, then a wider, paler ring of sparks
star() { # cx cy outer inner
  local pts="" i a r
  for i in $(seq 0 19); do
    if ((i % 2 == 0)); then r=$3; else r=$4; fi
    a=$(awk -v i="$i" 'BEGIN { printf "%.4f", i * 3.14159265 / 10 }')
    pts+="$(awk -v cx="$1" -v cy="$2" -v r="$r" -v a="$a" 'BEGIN { printf "%.1f,%.1f ", cx + r * cos(a) * 2.2, cy + r * sin(a) }')"
  done
  echo "$pts"
}
burst() { # name top bottom core
  jpeg -size 280x90 "gradient:$2-$3" -fill "#ffffffc0" -draw "polygon $(star 140 45 44 16)" \
    -fill "$4" -draw "polygon $(star 140 45 32 12)" -fill "#fffbe0" -draw "ellipse 140,45 26,12 0,360" \
    -resize 140x45\! "$out/$1.jpg"
  local sparks=()
  for i in $(seq 0 11); do
    read -r sx sy < <(awk -v i="$i" 'BEGIN { a = i * 3.14159265 / 6; printf "%d %d\n", 140 + 118 * cos(a), 45 + 36 * sin(a) }')
    sparks+=(-draw "circle $sx,$sy $((sx + 5)),$sy")
  done
  jpeg -size 280x90 "gradient:$2-$3" -fill "#ffffff" "${sparks[@]}" -fill "$4" \
    -draw "polygon $(star 140 45 18 7)" -fill none -stroke "${4}90" -strokewidth 5 \
    -draw "ellipse 140,45 100,30 0,360" -resize 140x45\! "$out/${1}1.jpg"
}
burst dBurst "#fffbea" "#f1d98a" "#ff7a1a"
burst fBurst "#f4f9ff" "#a9cdf2" "#2f8fe8"

# ---------------------------------------------------------------- bitmaps
rings=()
for r in 40 80 120 160 200; do rings+=(-draw "circle 160,120 $((160 + r)),120"); done
"$CONVERT" -size 320x240 radial-gradient:"#eaf6f3-#8fc4bf" -fill none -stroke "#ffffff30" -strokewidth 2 \
  "${rings[@]}" -type TrueColor BMP3:"$out/Bottom.bmp"

mark() { # name colour shape-args...
  local name=$1 colour=$2
  shift 2
  "$CONVERT" -size 240x240 xc:white -fill "#00000022" -draw "circle 124,126 124,18" \
    -fill "$colour" -draw "circle 120,120 120,14" -fill none -stroke white -strokewidth 26 "$@" -resize 60x60 -type TrueColor BMP3:"$out/$name.bmp"
}
round="stroke-linecap round stroke-linejoin round"
mark Right "#2faa4a" -draw "$round polyline 66,124 104,162 176,84"
mark Error "#d9342b" -draw "$round line 78,78 162,162" -draw "$round line 162,78 78,162"

# ---------------------------------------------------------------- sounds
sox -n -r 22050 -b 16 -c 1 "$work/a.wav" synth 0.09 pluck E6 fade q 0 0.09 0.02
sox -n -r 22050 -b 16 -c 1 "$work/b.wav" synth 0.3 pluck B6 fade q 0 0.3 0.25
sox "$work/a.wav" "$work/b.wav" "$out/MusPoint.wav" gain -n -4

# ---------------------------------------------------------------- music: C G Am F, three times, 96 bpm
beat=0.625
eighth=0.3125
rate=22050
# chord tones as semitones from A440 (sox's %n pitch notation): root, third, fifth
chords=("-9 -5 -2" "-2 2 5" "0 3 7" "-4 0 3")
pad=() bass=() lead=()
i=0
for pass in 1 2 3; do
  for c in "${chords[@]}"; do
    read -r r t f <<<"$c"
    sox -r $rate -c 3 -n -c 1 "$work/pad$i.wav" synth 5 triangle %$((r - 12)) triangle %$((t - 12)) triangle %$((f - 12)) \
      remix - lowpass 1200 fade t 0.4 5 0.6 gain -14
    pad+=("$work/pad$i.wav")
    for half in 0 1; do
      sox -n -r $rate -c 1 "$work/bass$i$half.wav" synth 2.5 pluck %$((r - 24)) fade q 0 2.5 1.5 gain -4
      bass+=("$work/bass$i$half.wav")
    done
    # a two-octave arpeggio; each pass walks it differently
    tones=($r $t $f $((r + 12)) $((t + 12)) $((f + 12)))
    case $pass in
      1) pattern=(0 1 2 3 2 1 2 3 0 1 2 4 3 2 1 -) ;;
      2) pattern=(3 - 4 3 2 - 1 2 3 - 5 4 3 2 3 -) ;;
      3) pattern=(0 2 3 4 5 4 3 2 1 2 3 - 2 - 0 -) ;;
    esac
    j=0
    for p in "${pattern[@]}"; do
      note="$work/n$i-$j.wav"
      if [ "$p" = - ]; then
        sox -n -r $rate -c 1 "$note" trim 0 $eighth
      else
        sox -n -r $rate -c 1 "$note" synth $eighth pluck %$((tones[p] + 12)) fade q 0.005 $eighth 0.1 gain -6
      fi
      lead+=("$note")
      j=$((j + 1))
    done
    i=$((i + 1))
  done
done
sox "${pad[@]}" "$work/pad.wav"
sox "${bass[@]}" "$work/bass.wav"
sox "${lead[@]}" "$work/lead.wav"
sox -m -v 1.0 "$work/pad.wav" -v 0.8 "$work/bass.wav" -v 0.9 "$work/lead.wav" "$work/mix.wav" gain -4 \
  reverb 25 50 60 gain -n -2
lame --quiet -t -b 56 -m m --resample 22.05 "$work/mix.wav" "$out/MusBack.mp3"
echo "media written to $out"
