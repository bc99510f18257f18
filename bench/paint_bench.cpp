// Cost of the UI library's two per-frame jobs on a window of about 200 controls with images and text: one full
// paint of the tree into a memory DC, in turn with its floor (the same picture drawn straight with GDI, checked to be
// the same pixel for pixel), and one full layout of the tree (every control placed from its float anchors by its
// container).
//   paint_bench.exe [rounds]
#include "bench/BenchSamples.h"
#include "bench/PaintFloor.h"
#include "foundation/Log.h"
#include "foundation/UniqueHandle.h"
#include "uilib/core/UIButton.h"
#include "uilib/core/UIContainer.h"
#include "uilib/core/UILabel.h"
#include "uilib/core/UIOption.h"
#include "uilib/core/WindowManager.h"
#include "uilib/core/WindowWnd.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The benchmark keeps no log.
void ProgramLog(const wchar_t*, int, const wchar_t*, ...) noexcept {}
void ProgramLogRaw(const wchar_t*, int, const wchar_t*) noexcept {}

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kRows = 10;
constexpr int kColumns = 20;

class BenchWindow : public SkinUI::CWindowWnd {
public:
    const wchar_t* GetWindowClass() const override { return L"SkinUIPaintBench"; }
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CREATE)
            manager.Init(m_hWnd, L"bench");
        LRESULT result = 0;
        if (manager.HandleWindowMessage(message, wParam, lParam, result))
            return result;
        return CWindowWnd::ProcessMessage(message, wParam, lParam);
    }

    SkinUI::CWindowManagerUI manager;
};

// A 32 x 32 skin image with a frame, written as a BMP file, drawn as a nine-grid in every button.
std::wstring WriteFrameImage() {
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"paint_bench_frame.bmp";
    constexpr int size = 32;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + size * size * 4;
    info.biSize = sizeof(info);
    info.biWidth = size;
    info.biHeight = size;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool edge = x < 4 || y < 4 || x >= size - 4 || y >= size - 4;
            const DWORD pixel = edge ? 0xFF3A6EA5 : 0xFFE8F0F8;
            bytes.append(reinterpret_cast<const char*>(&pixel), 4);
        }
    }
    UniqueKernelHandle handle(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    if (handle)
        ::WriteFile(handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return path;
}

// Ten float rows of twenty float controls each: labels, buttons with a nine-grid image and options.
SkinUI::CContainerUI* BuildTree(const std::wstring& image) {
    auto* root = new SkinUI::CContainerUI;
    root->SetBkColor(0xFFF4F6F8);
    const std::wstring buttonImage = L"file='" + image + L"' corner='4,4,4,4'";
    int count = 1;
    for (int row = 0; row < kRows; ++row) {
        auto* line = new SkinUI::CContainerUI;
        line->SetFloat(true);
        line->SetFloatPercent(SkinUI::FloatPercent{0.0, row / double(kRows), 1.0, row / double(kRows)});
        line->SetFixedHeight(kHeight / kRows);
        line->SetAttributeList(L"bkcolor=\"#FFFFFFFF\" bkcolor2=\"#FFE0E6EE\" bordersize=\"0,0,0,1\" "
                               L"bordercolor=\"#FFC8D0DA\"");
        (void)root->Add(line);
        ++count;
        for (int column = 0; column < kColumns; ++column) {
            SkinUI::CLabelUI* control = nullptr;
            const std::wstring text = L"Line " + std::to_wstring(row * kColumns + column);
            switch (column % 3) {
            case 0:
                control = new SkinUI::CLabelUI;
                control->SetAttributeList(L"textcolor=\"#FF333333\" align=\"center\" "
                                          L"bkimage=\"color='#40FFA500' dest='2,2,38,10'\"");
                break;
            case 1: {
                auto* button = new SkinUI::CButtonUI;
                button->SetNormalImage(buttonImage.c_str());
                button->SetAttributeList(L"textcolor=\"#FF1E3A5F\" bordersize=\"1\" bordercolor=\"#FF3A6EA5\"");
                control = button;
                break;
            }
            default: {
                auto* option = new SkinUI::COptionUI;
                // One group per row: a group keeps only its last selected option, and every row shows one.
                option->SetGroup((L"bench" + std::to_wstring(row)).c_str());
                option->SetAttributeList(L"selectedimage=\"color='#FF9CC3E6'\" normalimage=\"color='#FFEEEEEE'\" "
                                         L"textcolor=\"#FF000000\"");
                option->SetSelected(column == 2);
                control = option;
                break;
            }
            }
            control->SetText(text.c_str());
            control->SetFloat(true);
            control->SetFixedPosition(column * (kWidth / kColumns) + 1, 2);
            control->SetFixedWidth(kWidth / kColumns - 2);
            control->SetFixedHeight(kHeight / kRows - 4);
            (void)line->Add(control);
            ++count;
        }
    }
    std::printf("controls: %d\n", count);
    return root;
}

// The picture in dc's bitmap as 32-bit pixels.
std::vector<DWORD> Pixels(HDC dc, HBITMAP bitmap) {
    BITMAPINFO info = TopDown32(kWidth, kHeight);
    std::vector<DWORD> pixels(static_cast<size_t>(kWidth) * kHeight);
    ::GetDIBits(dc, bitmap, 0, kHeight, pixels.data(), &info, DIB_RGB_COLORS);
    return pixels;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? (std::max)(1, std::atoi(argv[1])) : 200;
    SkinUI::CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    BenchWindow window;
    if (window.Create(nullptr, L"paint bench", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, kWidth, kHeight) == nullptr) {
        std::printf("the window could not be created\n");
        return 1;
    }
    SkinUI::CContainerUI* root = BuildTree(WriteFrameImage());
    if (!window.manager.AttachRoot(root)) {
        std::printf("the tree could not be attached\n");
        return 1;
    }
    const RECT client = {0, 0, kWidth, kHeight};
    root->SetRect(client);

    const HDC windowDc = window.manager.GetDeviceContext();
    UniqueMemoryDc dc(::CreateCompatibleDC(windowDc));
    UniqueGdiObject<HBITMAP> bitmap(::CreateCompatibleBitmap(windowDc, kWidth, kHeight));
    UniqueMemoryDc floorDc(::CreateCompatibleDC(windowDc));
    UniqueGdiObject<HBITMAP> floorBitmap(::CreateCompatibleBitmap(windowDc, kWidth, kHeight));
    std::vector<int> rowTops;
    for (int row = 0; row < kRows; ++row)
        rowTops.push_back(static_cast<int>(root->GetItemAt(row)->GetRect().top));
    const PaintFloor floor(window.manager.GetFont(-1), rowTops);
    {
        SelectObjectScope select(dc.get(), bitmap.get());
        SelectObjectScope selectFloor(floorDc.get(), floorBitmap.get());
        // The first paint loads the images and measures the fonts; it is not counted.
        root->Paint(dc.get(), client, nullptr);
        floor.Paint(floorDc.get());
        for (int round = 0; round < rounds; ++round) {
            bench::Clock::time_point start = bench::Clock::now();
            root->Paint(dc.get(), client, nullptr);
            bench::PrintSample("full_paint", "subject", bench::MillisecondsSince(start), "ms");
            start = bench::Clock::now();
            floor.Paint(floorDc.get());
            bench::PrintSample("full_paint", "floor", bench::MillisecondsSince(start), "ms");
        }
    }
    // The floor stands for the library's picture only while the two are the same, pixel for pixel.
    const std::vector<DWORD> library = Pixels(dc.get(), bitmap.get());
    const std::vector<DWORD> direct = Pixels(floorDc.get(), floorBitmap.get());
    const auto differs = std::mismatch(library.begin(), library.end(), direct.begin());
    if (differs.first != library.end()) {
        const size_t index = static_cast<size_t>(differs.first - library.begin());
        std::printf("PICTURES DIFFER at (%d, %d): library %08lx, floor %08lx\n", static_cast<int>(index % kWidth),
                    static_cast<int>(index / kWidth), static_cast<unsigned long>(*differs.first),
                    static_cast<unsigned long>(*differs.second));
        return 1;
    }
    std::printf("PICTURES IDENTICAL\n");

    // Two sizes in turn, so that every round moves every control.
    const RECT narrower = {0, 0, kWidth - 100, kHeight - 60};
    for (int round = 0; round < rounds; ++round) {
        const bench::Clock::time_point start = bench::Clock::now();
        root->SetRect(round % 2 == 0 ? client : narrower, false);
        bench::PrintSample("full_layout", "subject", bench::MillisecondsSince(start), "ms");
    }
    return 0;
}
