# Colours of a picture's pixels read by one ImageMagick process however many are asked for (sourced by the
# checks that probe a screen grab or a file at many points: a process per pixel costs more than the pixel):
#
#     source "$(dirname "$0")/lib/pixels.sh"
#     mapfile -t got < <(pixels shot.png 15,12 35,28)    # "r,g,b" a line, 0 to 255 each, in the order asked
#     pixel shot.png 15 12                               # one of them

# pixels FILE X,Y...: the colour of each pixel, one "r,g,b" a line.
pixels() {
    local file=$1 format="" at
    shift
    for at in "$@"; do
        format+="%[fx:int(255*p{$at}.r+0.5)],%[fx:int(255*p{$at}.g+0.5)],%[fx:int(255*p{$at}.b+0.5)]\n"
    done
    convert "$file" -format "$format" info:
}

# pixel FILE X Y: the colour of one pixel, "r,g,b".
pixel() {
    pixels "$1" "$2,$3"
}
