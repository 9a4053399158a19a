"""The pictures build/tools/barsgallery wrote, read through ImageMagick's convert: the pixel at a place of a
BMP file whose size the gallery printed ("file NAME W H")."""
import subprocess


class GalleryPictures:
    def __init__(self, folder, sizes):
        self.folder, self.sizes, self.pictures = folder, sizes, {}

    def picture(self, name):
        if name not in self.pictures:
            w, h = self.sizes[name]
            raw = subprocess.run(['convert', self.folder + '/' + name, '-depth', '8', 'rgb:-'], check=True,
                                 stdout=subprocess.PIPE).stdout
            if len(raw) != w * h * 3:
                raise SystemExit('%s: %d bytes for %dx%d' % (name, len(raw), w, h))
            self.pictures[name] = (w, raw)
        return self.pictures[name]

    def px(self, name, x, y):
        w, raw = self.picture(name)
        i = 3 * (y * w + x)
        return tuple(raw[i:i + 3])
