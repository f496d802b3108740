#!/bin/sh
# Generates the demo school's media into OUT: titled, numbered test-pattern videos in HD (1280x720) and SD
# (640x360), slide covers, question pictures, the site page and an installer. Run by the build; takes a few
# seconds. Usage: generate_media.sh OUT
set -eu

out=${1:?usage: generate_media.sh OUT}
font="Noto Sans CJK SC"
tmp="$out.tmp"
rm -rf "$tmp"
mkdir -p "$tmp/hd/videos" "$tmp/sd/videos" "$tmp/covers" "$tmp/images" "$tmp/site" "$tmp/download" "$tmp/text"
# Filters name their text files relative to here: a Windows path's drive colon would end a filter option.
tmp=$(cd "$tmp" && pwd)
out=${tmp%.tmp}
cd "$tmp"

# FFMPEG names the program where it is not on PATH (the Windows build).
ff() { "${FFMPEG:-ffmpeg}" -hide_banner -loglevel error -nostdin -y "$@"; }

# clip SIZE SECONDS TONE FILTER OUT: a 25 fps test pattern with a sine tone, the text FILTER drawn over it.
clip() {
    ff -f lavfi -i "testsrc2=size=$1:rate=25:duration=$2" \
        -f lavfi -i "sine=frequency=$3:sample_rate=44100:duration=$2" \
        -vf "$4" -c:v libx264 -preset ultrafast -crf 28 -pix_fmt yuv420p -g 25 \
        -c:a aac -b:a 64k -shortest -movflags +faststart "$5"
}

# name|seconds|tone Hz|title — names and lengths must match the lessons the service hands out.
videos='l101_intro|6|440|情境导入：分披萨
l101_lecture1|6|494|知识精讲：认识几分之一
l101_lecture2|6|523|知识精讲：分数的大小比较
l101_summary|5|587|课堂小结
l102_intro|6|440|情境导入：找一找三角形
l102_lecture|6|494|知识精讲：三角形的特性
l102_explore|6|523|动手探究：三角形的稳定性
l102_summary|5|587|课堂小结：三角形
l103_a|4|660|体验片段一
l103_b|4|698|体验片段二
l104_a|4|660|互动体验：开场
l104_b|4|698|互动体验：结束'

number=0
echo "$videos" | while IFS='|' read -r name seconds tone title; do
    number=$((number + 1))
    printf '%s' "$title" > "$tmp/text/$name.title"
    printf '第 %s 段 · %s 秒' "$number" "$seconds" > "$tmp/text/$name.number"
    # The second clip of a two-clip lesson has a solid purple title box, so a window check can tell it from the
    # first one (same pattern, same length) by colour.
    case "$name" in
        *_b) titlebox='0x7A1E8C' ;;
        *) titlebox='black@0.6' ;;
    esac
    for def in hd sd; do
        if [ "$def" = hd ]; then size=1280x720; big=64; small=36; else size=640x360; big=32; small=18; fi
        label=$(echo "$def" | tr a-z A-Z)
        text="drawtext=font='$font':textfile=text/$name.title:fontsize=$big:fontcolor=white"
        text="$text:box=1:boxcolor=$titlebox:boxborderw=$((big / 3)):x=(w-tw)/2:y=h*0.30"
        text="$text,drawtext=font='$font':textfile=text/$name.number:fontsize=$small:fontcolor=white"
        text="$text:box=1:boxcolor=black@0.6:boxborderw=8:x=(w-tw)/2:y=h*0.50"
        text="$text,drawtext=font='$font':text='$label %{pts\:hms}':fontsize=$small:fontcolor=yellow"
        text="$text:box=1:boxcolor=black@0.6:boxborderw=8:x=(w-tw)/2:y=h*0.65"
        clip "$size" "$seconds" "$tone" "$text" "$tmp/$def/videos/$name.mp4"
    done
    # The first cover is taller than the screen, so slide mode has something to scroll.
    if [ "$name" = l101_intro ]; then cover=1280x2160; else cover=1280x720; fi
    ff -f lavfi -i "smptehdbars=size=$cover:duration=1" -frames:v 1 \
        -vf "drawtext=font='$font':textfile=text/$name.title:fontsize=72:fontcolor=white:box=1:boxcolor=0x1E3A8A@0.85:boxborderw=30:x=(w-tw)/2:y=200,drawtext=font='$font':text='幻灯片':fontsize=40:fontcolor=white:x=(w-tw)/2:y=360" \
        "$tmp/covers/$name.png"
done

# A 24-second take of the first lesson's opening clip under /hd/long, which no lesson names: a benchmark that
# points the HD host there plays the lesson's first segment for longer than the lesson clips last.
mkdir -p "$tmp/hd/long/videos"
printf '情境导入：分披萨' > "$tmp/text/long.title"
text="drawtext=font='$font':textfile=text/long.title:fontsize=64:fontcolor=white"
text="$text:box=1:boxcolor=black@0.6:boxborderw=21:x=(w-tw)/2:y=h*0.30"
text="$text,drawtext=font='$font':text='HD %{pts\:hms}':fontsize=36:fontcolor=yellow"
text="$text:box=1:boxcolor=black@0.6:boxborderw=8:x=(w-tw)/2:y=h*0.65"
clip 1280x720 24 440 "$text" "$tmp/hd/long/videos/l101_intro.mp4"

# The quick lessons' clips once more with their index at the end of the file (not "faststart"), under /hd/tail and
# /sd/tail: from a server that refuses range requests such a file cannot be played while it arrives.
for def in hd sd; do
    mkdir -p "$tmp/$def/tail/videos"
    for name in l103_a l103_b l104_a l104_b; do
        ff -i "$tmp/$def/videos/$name.mp4" -c copy "$tmp/$def/tail/videos/$name.mp4"
    done
done

# Question pictures: a pizza with one quarter shaded, and three shapes of which the first is a triangle.
ff -f lavfi -i "color=c=white:size=400x400:duration=1" -frames:v 1 -vf "format=rgb24,geq=r='if(lt(hypot(X-200\,Y-200)\,180)\,if(gt(X\,200)*lt(Y\,200)\,255\,255)\,255)':g='if(lt(hypot(X-200\,Y-200)\,180)\,if(gt(X\,200)*lt(Y\,200)\,140\,224)\,255)':b='if(lt(hypot(X-200\,Y-200)\,180)\,if(gt(X\,200)*lt(Y\,200)\,0\,178)\,255)',drawbox=x=198:y=20:w=4:h=360:color=black,drawbox=x=20:y=198:w=360:h=4:color=black" "$tmp/images/pie_quarter.png"
ff -f lavfi -i "color=c=white:size=600x240:duration=1" -frames:v 1 -vf "format=rgb24,geq=r='if(between(X\,20\,180)*gt(Y\,180-(180-20)*(1-abs(X-100)/80))*lt(Y\,180)\,30\,if(lt(hypot(X-300\,Y-100)\,75)\,220\,if(between(X\,440\,580)*between(Y\,30\,170)\,20\,255)))':g='if(between(X\,20\,180)*gt(Y\,180-(180-20)*(1-abs(X-100)/80))*lt(Y\,180)\,136\,if(lt(hypot(X-300\,Y-100)\,75)\,60\,if(between(X\,440\,580)*between(Y\,30\,170)\,160\,255)))':b='if(between(X\,20\,180)*gt(Y\,180-(180-20)*(1-abs(X-100)/80))*lt(Y\,180)\,229\,if(lt(hypot(X-300\,Y-100)\,75)\,60\,if(between(X\,440\,580)*between(Y\,30\,170)\,80\,255)))',drawtext=font='$font':text='①':fontsize=28:x=86:y=196,drawtext=font='$font':text='②':fontsize=28:x=286:y=196,drawtext=font='$font':text='③':fontsize=28:x=496:y=196" "$tmp/images/shapes.png"

cat > "$tmp/images/fraction_bar.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="360" height="60" viewBox="0 0 360 60">
  <rect x="0" y="0" width="135" height="60" fill="#4FC3F7"/>
  <rect x="1" y="1" width="358" height="58" fill="none" stroke="#ffffff" stroke-width="2"/>
  <g stroke="#ffffff" stroke-width="2">
    <line x1="45" y1="0" x2="45" y2="60"/><line x1="90" y1="0" x2="90" y2="60"/>
    <line x1="135" y1="0" x2="135" y2="60"/><line x1="180" y1="0" x2="180" y2="60"/>
    <line x1="225" y1="0" x2="225" y2="60"/><line x1="270" y1="0" x2="270" y2="60"/>
    <line x1="315" y1="0" x2="315" y2="60"/>
  </g>
</svg>
SVG

cat > "$tmp/site/index.html" <<'HTML'
<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>Quorin 演示学校</title></head>
<body><h1>Quorin 演示学校</h1><p>本页面由演示服务提供。</p></body></html>
HTML

# A stand-in installer: a few MiB so that the download shows progress, identical on every build.
head -c 3145728 /dev/zero | tr '\0' 'Q' > "$tmp/download/veltrano-setup.exe"
printf 'Quorin demo installer\n' >> "$tmp/download/veltrano-setup.exe"

# Out of the folder before it is moved (Windows does not move a folder in use).
cd ..
rm -rf "$tmp/text" "$out"
mv "$tmp" "$out"
touch "$out/.stamp"
