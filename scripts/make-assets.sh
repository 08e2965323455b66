#!/usr/bin/env bash
# Makes the program's own pictures, icon and cursor under assets/ (ImageMagick,
# icoutils). The results are committed; run this again only to change them.
set -euo pipefail
cd "$(dirname "$0")/../assets"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
font=DejaVu-Sans
bold=DejaVu-Sans-Bold

# Splash artwork, 450 x 255: the course's title over a blue gradient.
convert -size 450x255 gradient:'#0b3d6e'-'#2c7fb8' \
  -fill '#ffffff20' -draw 'circle 380,40 470,40' -draw 'circle 60,230 140,230' \
  -font "$bold" -fill white -pointsize 44 -annotate +28+92 'QOX' \
  -font "$font" -pointsize 20 -annotate +30+130 'Project Management Course' \
  -fill '#cfe6f5' -pointsize 13 -annotate +31+156 'Six interactive sessions with course documents' \
  -fill '#f5b942' -draw 'rectangle 30,172 150,176' \
  -quality 90 splash.jpg

# Logo strip, 464 x 62, under the artwork; the status line sits on its right.
convert -size 464x62 xc:white \
  -fill '#0b3d6e' -draw 'roundrectangle 10,11 50,51 8,8' \
  -font "$bold" -fill white -pointsize 18 -annotate +14+38 'QX' \
  -font "$bold" -fill '#0b3d6e' -pointsize 16 -annotate +60+30 'QOX Learning' \
  -font "$font" -fill '#5a6b7b' -pointsize 11 -annotate +60+46 'Course launcher' \
  -fill '#e3e9ef' -draw 'line 0,0 463,0' \
  -quality 90 logo.jpg

# Main window background, 800 x 600: six course rows on the left, each with its
# title over a session button (x 272-392) and a document button (x 408-504)
# that lie exactly under the window's labels; a logo panel at the top right.
titles=("Introduction to Project Management" "Project Constraints and Assessment"
        "Cost Management and Budgeting" "Project Monitoring and Control"
        "Project Evaluation" "Project Sustainability and Risk Management")
tops=(96 176 264 344 424 504)
draw=()
for i in 0 1 2 3 4 5; do
  t=${tops[$i]}; n=$((i + 1))
  draw+=(-fill '#0b3d6e' -draw "circle 232,$((t + 2)) 232,$((t - 20))"
         -font "$bold" -fill white -pointsize 22 -annotate "+225+$((t + 10))" "$n"
         -font "$bold" -fill '#0b3d6e' -pointsize 12 -annotate "+272+$((t - 8))" "Session $n: ${titles[$i]}"
         -fill '#2c7fb8' -draw "roundrectangle 272,$t 392,$((t + 24)) 6,6"
         -font "$font" -fill white -pointsize 12 -annotate "+298+$((t + 17))" 'Start session'
         -fill '#f5b942' -draw "roundrectangle 408,$t 504,$((t + 24)) 6,6"
         -font "$font" -fill '#3b2a00' -pointsize 12 -annotate "+421+$((t + 17))" 'Read PDF')
done
convert -size 800x600 gradient:'#f4f8fb'-'#dbe7f0' \
  -fill '#0b3d6e' -draw 'rectangle 0,0 799,48' \
  -font "$bold" -fill white -pointsize 22 -annotate +24+33 'Project Management Course' \
  -fill '#0b3d6e' -draw 'roundrectangle 640,64 785,200 14,14' \
  -font "$bold" -fill white -pointsize 40 -annotate +660+130 'QOX' \
  -font "$font" -fill '#cfe6f5' -pointsize 14 -annotate +666+160 'Learning' \
  -fill '#f5b942' -draw 'rectangle 662,176 762,179' \
  "${draw[@]}" \
  -quality 90 main.jpg

# Program icon: 16, 32, 48 and 64 pixels, each in 16 colours, 24-bit and 32-bit.
icon_args=()
for s in 16 32 48 64; do
  convert -size 256x256 xc:none -fill '#0b3d6e' -draw 'roundrectangle 8,8 248,248 48,48' \
    -font "$bold" -fill white -pointsize 120 -gravity center -annotate +0+0 'Q' \
    -fill '#f5b942' -draw 'rectangle 150,196 214,212' -resize ${s}x${s} "$tmp/q$s.png"
  convert "$tmp/q$s.png" -background '#0b3d6e' -alpha remove -colors 16 PNG8:"$tmp/q$s-4.png"
  convert "$tmp/q$s.png" -background '#0b3d6e' -alpha remove PNG24:"$tmp/q$s-24.png"
  icon_args+=(-b 4 "$tmp/q$s-4.png" -b 24 "$tmp/q$s-24.png" -b 32 "$tmp/q$s.png")
done
icotool -c -o qox.ico "${icon_args[@]}"

# Hand cursor, 32 x 32 in 16 colours, pointing index finger, hot spot at its tip (12, 1).
convert -size 32x32 xc:none -stroke black -strokewidth 1 -fill white \
  -draw 'path "M 10,3 Q 10,1 12,1 Q 14,1 14,3 L 14,12 L 16,11 Q 18,11 18,13 L 20,12 Q 22,12 22,14 L 24,13 Q 26,13 26,15 L 26,23 Q 26,28 21,30 L 15,30 Q 11,29 9,25 L 5,18 Q 4,15 7,16 L 10,19 Z"' \
  -colors 16 PNG8:"$tmp/hand.png"
icotool -c --cursor -X 12 -Y 1 -b 4 -o hand.cur "$tmp/hand.png"

icotool -l qox.ico
icotool -l hand.cur
