// CSurface: loading a picture or movie and the draw forms on top of the software renderer.
#include "media/surface.h"

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/base/messages.h"
#include "core/config/global_config.h"
#include "core/util/paths.h"
#include "core/util/text.h"
#include "platform/plat.h"

namespace {

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// Where the part of the normalised `path` that the game named begins: past the folder it was
// named in (the data folder, or the working folder a relative name is resolved in), which is the
// player's or the maker's choosing. 0 when the path does not begin with that folder (a name that
// climbs out of it, or an absolute one).
size_t NamedPartStart(const std::string& path, const std::string& folder) {
    std::string lowered = folder;
    ToLowerSjis(lowered);
    std::string prefix = NormalizePath(lowered + "x");
    prefix.pop_back();
    return path.compare(0, prefix.size(), prefix) == 0 ? prefix.size() : 0;
}

}  // namespace

CSurface::CSurface() = default;

CSurface::~CSurface() {
    Release();
}

bool CSurface::Load(bool rightHalfAlpha, bool loop, bool inDataFolder, const std::string& fileName) {
    Release();
    // A name given by the game's data (a scenario, a layout) stays inside the data folder, as the
    // script API holds its names; a symbolic link placed in the folder is followed as any file.
    if (inDataFolder && !StaysInsideFolder(fileName)) {
        ShowFatalError("CSurface::\"%s\" is outside the data folder and is not read", fileName.c_str());
        return false;
    }
    std::string path = inDataFolder ? g_DataFolder + fileName : fileName;
    ToLowerSjis(path);
    path = NormalizePath(path);

    // What the name says ("(a)", "cg\") is read in the part the game named alone: a folder the
    // game is installed in, or its data folder, may have any name.
    const size_t named = NamedPartStart(path, inDataFolder ? g_DataFolder : std::string());

    transparent = true;
    // The platform has no colour keying; it stays off as the pictures expect.
    plat::SetMovieRightHalfAlpha(rightHalfAlpha || path.find("(a)", named) != std::string::npos);

    std::string asked = path;
    int img = plat::LoadImage(path);
    plat::ImageLoadFailure failure = plat::LastImageLoadFailure();
    std::string why = plat::LastImageLoadError();
    if (img < 0 && failure != plat::ImageLoadFailure::kNoRoom) {
        std::string retry = path.substr(named);
        if (Contains(retry, "cg\\")) {
            ReplaceString(retry, "cg\\", "cg2\\", true);
            path.replace(named, std::string::npos, retry);
            img = plat::LoadImage(path);
            // The retry's fault is told when the first name had no file.
            if (img < 0 && failure == plat::ImageLoadFailure::kFileMissing &&
                plat::LastImageLoadFailure() != plat::ImageLoadFailure::kFileMissing) {
                failure = plat::LastImageLoadFailure();
                why = plat::LastImageLoadError();
                asked = path;
            }
        }
    }
    if (img < 0 && plat::LastImageLoadHadNoRoom()) {
        // Refused before any pixel was made. A burst of such loads is told once (the log counts the
        // others), whatever their files.
        ShowFatalErrorFrom("CSurface", "decoded pictures' cap",
                           "CSurface::\"%s\" is not loaded: the pictures loaded at once would take more than "
                           "%lld MB",
                           ShownPath(path).c_str(),
                           static_cast<long long>(plat::kMaxDecodedPictureBytes >> 20));
        return false;
    }
    if (img < 0) {
        // Named as a person can find it on disk: the path asked for, in native form, with what is
        // wrong with the file when it is there.
        const std::string shown = ShownPath(asked);
        switch (failure) {
            case plat::ImageLoadFailure::kNotAPicture:
                ShowFatalError(
                    "CSurface::\"%s\" is not a picture: its content is no PNG, JPEG, BMP or TIFF, nor a "
                    "movie",
                    shown.c_str());
                break;
            case plat::ImageLoadFailure::kDamaged:
                ShowFatalError("CSurface::\"%s\" is damaged: %s", shown.c_str(), why.c_str());
                break;
            case plat::ImageLoadFailure::kFileUnreadable:
                ShowFatalError("CSurface::\"%s\" cannot be read: %s", shown.c_str(), why.c_str());
                break;
            default:
                ShowFatalError("CSurface::\"%s\" File not found ", shown.c_str());
                break;
        }
        return false;
    }
    images[0] = img;
    name = path;
    if (plat::GetImageSize(img, &width, &height) != 0) width = height = 1;

    // Every movie the platform opens is started, whatever its name says (".ogv", ".mpg", and the
    // ".mp4", ".avi" and ".webm" names sprites accept as movies).
    if (plat::MovieFrameCount(img) >= 0) {
        // The platform decodes a movie's first frame while loading it (a movie whose first
        // frame does not decode fails the load), so no wait for that frame is needed here.
        plat::MoviePlay(img, loop);
        int master = g_GlobalConfig ? g_GlobalConfig->GetMasterVolume() : 100;
        plat::MovieSetVolume(img, static_cast<int>(master * 0.01 * 255));
        movieFrameCount = plat::MovieFrameCount(img);
        movie = true;
    }
    loaded = true;
    return true;
}

bool CSurface::MakeSolid(int w, int h, uint32_t rgb) {
    Release();
    const int img = plat::CreateTarget(w, h, false);
    if (img < 0) return false;
    const int saved = plat::GetRenderTarget();
    if (plat::SetRenderTarget(img) == 0) {
        plat::SetClearColor(int(rgb >> 16) & 255, int(rgb >> 8) & 255, int(rgb) & 255);
        plat::ClearTarget();
        plat::SetRenderTarget(saved);
    }
    images[0] = img;
    width = w;
    height = h;
    loaded = true;
    return true;
}

void CSurface::Release() {
    for (int& img : images) {
        if (img == -1) continue;
        if (movie) plat::MoviePause(img);
        plat::DeleteImage(img);
        img = -1;
    }
    loaded = false;
    if (softImage != -1) {
        plat::DeleteSoftImage(softImage);
        softImage = -1;
    }
    movie = false;
    movieFrameCount = 0;
}

int CSurface::GetPixelAlpha(int x, int y) {
    if (!loaded) return 0;
    if (softImage == -1) {
        softImage = plat::LoadSoftImage(name);
        if (softImage < 0) {
            softImage = -1;
            return 0;
        }
    }
    int r = 0, g = 0, b = 0, a = 0;
    if (!plat::GetSoftPixel(softImage, x, y, &r, &g, &b, &a)) return 0;
    return a;
}

void CSurface::CopyFrom(const CSurface& other) {
    Release();
    int img = plat::CreateTarget(other.width, other.height, true);
    images[0] = img;
    if (img < 0 || plat::GetImageSize(img, &width, &height) != 0) width = height = 1;
    loaded = true;
    if (img < 0 || !other.loaded) return;
    CDrawIntoSurface into(*this);
    if (into.Active()) plat::DrawImage(0, 0, other.CurrentImage(), other.transparent);
}

bool CSurface::MakeTarget(int w, int h) {
    Release();
    const int img = plat::CreateTarget(w, h, true);
    if (img < 0) return false;
    images[0] = img;
    width = w;
    height = h;
    loaded = true;
    return true;
}

bool CSurface::GetPixel(int x, int y, uint32_t* argb) const {
    if (!loaded) {
        if (argb) *argb = 0;
        return false;
    }
    return plat::GetImagePixel(CurrentImage(), x, y, argb);
}

void CSurface::CaptureScreen() {
    Release();
    int ox = DrawOffsetX();
    int oy = DrawOffsetY();
    // In the task view the capture is the view's picture.
    int w = (g_Main ? g_Main->screenWidth : 0) - (ox - TaskViewOffsetX());
    int h = g_Main ? g_Main->screenHeight : 0;
    int img = plat::CreateImage(w, h);
    if (img < 0) return;
    plat::CaptureRegion(ox, oy, ox + w, oy + h, img);
    images[0] = img;
    width = w;
    height = h;
    loaded = true;
}

void CSurface::Draw(float x, float y, float alpha, int kind) {
    if (!loaded) return;
    SetBlend(kind, AlphaToBlend(alpha));
    plat::DrawImage(static_cast<int>(DrawOffsetX() + x), static_cast<int>(DrawOffsetY() + y), CurrentImage(),
                    transparent);
}

void CSurface::DrawCentered(float x, float y, float alpha, int kind) {
    if (!loaded) return;
    Draw(x - width / 2, y - height / 2, alpha, kind);
}

void CSurface::DrawScaled(float x, float y, float scaleX, float scaleY, float alpha, bool centred) {
    if (!loaded) return;
    SetBlend(0, AlphaToBlend(alpha));
    int ix = static_cast<int>(x);
    int iy = static_cast<int>(y);
    float w = width * scaleX;
    float h = height * scaleY;
    if (centred) {
        ix = static_cast<int>(ix - (w - width) * 0.5);
        iy = static_cast<int>(iy - (h - height) * 0.5);
    }
    int ox = DrawOffsetX();
    int oy = DrawOffsetY();
    plat::DrawImageStretched(ix + ox, iy + oy, static_cast<int>(ix + w + ox), static_cast<int>(iy + h + oy),
                             CurrentImage(), transparent);
}

void CSurface::DrawRotated(int x, int y, int kind, int alpha, int scaleX, int scaleY, float angle) {
    if (images[0] == -1 || scaleX == 0 || scaleY == 0 || alpha <= 0) return;
    SetBlend(kind, alpha);
    lastX = x;
    lastY = y;
    int ox = DrawOffsetX();
    int oy = DrawOffsetY();
    if (angle != 0.0f) {
        plat::DrawImageRotated(x + ox, y + oy, scaleX / 100.0, angle * kDegreesToRadians, images[0],
                               transparent);
    } else if (scaleX == 100 && scaleY == 100) {
        plat::DrawImage(x + ox, y + oy, images[0], transparent);
    } else {
        int w = static_cast<int>(scaleX * 0.01 * width);
        int h = static_cast<int>(scaleY * 0.01 * height);
        lastX += (width - w) / 2;
        lastY += (height - h) / 2;
        plat::DrawImageStretched(lastX + ox, lastY + oy, lastX + w + ox + 1, lastY + h + oy + 1, images[0],
                                 transparent);
        lastWidth = w;
        lastHeight = h;
    }
}

void CSurface::DrawRect(float alpha, const plat::Rect& dst, const plat::Rect& src, int kind) {
    if (!loaded || CurrentImage() == -1) return;
    // The whole picture unscaled: drawn as a plain picture at the destination's corner.
    if (src.left == 0 && src.top == 0 && src.right == width && src.bottom == height &&
        dst.Width() == width && dst.Height() == height) {
        Draw(static_cast<float>(dst.left), static_cast<float>(dst.top), alpha, kind);
        return;
    }
    SetBlend(kind, AlphaToBlend(alpha));
    int ox = DrawOffsetX();
    int oy = DrawOffsetY();
    if (dst.Width() == src.Width() && dst.Height() == src.Height()) {
        plat::DrawImageRegion(dst.left + ox, dst.top + oy, src.left, src.top, src.Width(), src.Height(),
                              CurrentImage(), transparent);
    } else {
        plat::DrawImageRegionStretched(dst.left + ox, dst.top + oy, dst.right + ox, dst.bottom + oy, src.left,
                                       src.top, src.Width(), src.Height(), CurrentImage(), transparent);
    }
}

void CSurface::DrawRotatedSub(float x, float y, const plat::Rect& src, float angle, float centreX,
                              float centreY, float scale, float alpha, int kind) {
    if (!loaded || CurrentImage() == -1) return;
    SetBlend(kind, AlphaToBlend(alpha));
    // The platform samples only inside the source rectangle, which stands for the sub-image.
    plat::SrcRect part{src.left, src.top, src.Width(), src.Height()};
    plat::DrawImageRotatedPivot(x + DrawOffsetX(), y + DrawOffsetY(), centreX, centreY, scale, angle,
                                CurrentImage(), part, transparent);
}

void CSurface::DrawQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                        const plat::Rect& src, double alpha, int kind) {
    if (!loaded || CurrentImage() == -1) return;
    SetBlend(kind, static_cast<int>(alpha * 255.0));
    plat::SrcRect part{src.left, src.top, src.Width(), src.Height()};
    const double ox = TaskViewOffsetX(), oy = TaskViewOffsetY();
    plat::DrawImageQuad(x1 + ox, y1 + oy, x2 + ox, y2 + oy, x3 + ox, y3 + oy, x4 + ox, y4 + oy, images[0], part,
                        true);
}
