// ssWindow: the base of the window toolkit. A window is a rectangle on the
// logical display with a text, a font, colours, up to two images, style
// bits, an id, owned child windows, a focused child and a capture window.
// Nothing is a platform window: every window draws itself through
// ssDisplay into the frame buffer and takes input as toolkit messages.
//
// Coordinates are logical display pixels, except the rectangle given to
// Create, which is in 16.16 fractions of the logical display. Rotation is
// the display's business: its 2-D operations map every rectangle.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/ssGfxTypes.h"
#include "ui/ssUiMessages.h"

class ssDisplay;
class ssFont;
class ssTexture;
class ssInput;

// Window kinds.
constexpr uint32_t ssKindDialog = 0;
constexpr uint32_t ssKindStatic = 1;
constexpr uint32_t ssKindKeyboard = 2;
constexpr uint32_t ssKindPicture = 3;
constexpr uint32_t ssKindButton = 5;
constexpr uint32_t ssKindListBox = 9;
constexpr uint32_t ssKindScrollBar = 10;
constexpr uint32_t ssKindSelector = 15;

// Style bits read by the base class.
constexpr uint32_t ssStyleVisible = 0x10000000;
constexpr uint32_t ssStyleCaption = 0x00C00000;
constexpr uint32_t ssStyleBorder = 0x00800000;
constexpr uint32_t ssStyleRaised = 0x00400000;
constexpr uint32_t ssStyleFrame = 0x00040000;
constexpr uint32_t ssStyleTabStop = 0x00010000;
constexpr uint32_t ssStyleCentred = 0x00000800;

// Extended style bits.
constexpr uint32_t ssExNoBackground = 0x00000020;
constexpr uint32_t ssExInsetFill = 0x00080000;
constexpr uint32_t ssExTextShadow = 0x00200000;
constexpr uint32_t ssExInitialFocus = 0x00100000;
constexpr uint32_t ssExWantKeys = 0x00010000;
constexpr uint32_t ssExFocusImage = 0x00400000;
constexpr uint32_t ssExEdge = 0x00020000;
constexpr uint32_t ssExGlyphMask = 0x0000000F;

// Bevel colour slots.
enum { ssBevelHighlight = 0, ssBevelLight = 1, ssBevelFace = 2, ssBevelShadow = 3, ssBevelDark = 4 };

constexpr int ssWindowTextSize = 1024;

class ssWindow {
public:
    ssWindow();
    ssWindow(const ssWindow&) = delete;
    ssWindow& operator=(const ssWindow&) = delete;

    // ---- Virtual operations -------------------------------------------------
    virtual ~ssWindow();
    virtual bool Create(ssDisplay* display, ssWindow* parent, const ssRect& normRect,
                        const char16_t* text, uint32_t kind, uint32_t style, uint32_t exstyle,
                        uint32_t id, uintptr_t user);
    virtual int Draw(const ssRect& dirty);
    virtual uint32_t ScaleColor(uint32_t pixel, float factor) const;
    virtual int Invalidate();
    virtual int InvalidateRect(const ssRect& rect);
    virtual int Update();
    virtual int Show(int command);
    virtual int ClientToScreenRect(ssRect& rect) const;
    virtual int ClientToScreen(ssPoint& point) const;
    virtual int ScreenToClientRect(ssRect& rect) const;
    virtual int ScreenToClient(ssPoint& point) const;
    virtual int GetClientRect(ssRect& rect) const;
    virtual int GetWindowRect(ssRect& rect) const;
    virtual bool IsVisible() const;
    virtual int GetText(char16_t* buffer, size_t capacity) const;
    virtual int SetText(const char16_t* text);
    // The font with one reference added; the caller releases it.
    virtual ssFont* GetFont();
    virtual bool SetFontByName(const char16_t* name, const char16_t* folder, const char16_t* archive);
    // The font's reference passes to the window.
    virtual int SetFont(ssFont* font);
    virtual int SetTextColor(uint32_t rgb);
    virtual int SetBackColor(uint32_t rgb);
    virtual int SetTextColor3(uint32_t rgb);
    virtual int SetColor4(uint32_t rgb);
    virtual int SetBevelColors(const uint32_t rgb[5]);
    virtual int GetTextColor(uint32_t& rgb) const;
    virtual int GetBackColor(uint32_t& rgb) const;
    virtual int GetTextColor3(uint32_t& rgb) const;
    virtual int GetColor4(uint32_t& rgb) const;
    virtual int GetBevelColors(uint32_t rgb[5]) const;
    virtual int CopyColorsFrom(const ssWindow* window);
    virtual int InheritFont(ssWindow* window);
    virtual bool SetImageByName(const char16_t* name, const char16_t* folder, const char16_t* archive);
    // The texture's reference passes to the window.
    virtual int SetImage(ssTexture* texture);
    virtual int SetFocusImage(ssTexture* texture);
    virtual int Move(int x, int y, int width, int height, bool repaint);
    virtual int Layout();
    virtual int OnStylusMove(uint32_t keys, ssPoint point);
    virtual int OnStylusDown(uint32_t keys, ssPoint point);
    virtual int OnStylusUp(uint32_t keys, ssPoint point);
    virtual intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam);
    virtual int SetCapture(ssWindow* window);
    virtual int ReleaseCapture();
    virtual bool RemoveChild(ssWindow* child);
    virtual int OnSetFocus(ssWindow* previous);
    virtual int OnKillFocus();
    virtual int EndModal();
    virtual bool HitTest(ssPoint point) const;
    virtual int Activate();
    // Moves the focus to the child under the point. Over no child a screen
    // (a window without a parent) keeps its focus, so the keys stay with
    // the control that looks focused; a control inside a window drops it.
    virtual void TrackChildUnderPoint(ssPoint point);
    // True while the window is a text box taking typed text: holding the
    // keys, it is handed every key as it comes, so the digit keys type
    // their digits rather than accept or go back.
    virtual bool TakesText() const { return false; }
    // The visible child under the point (the last one hit), or null.
    ssWindow* ChildUnderPoint(ssPoint point) const;

    // ---- Helpers -------------------------------------------------------------
    void AddChild(ssWindow* child);
    // Lets `before`, the child the stylus was over, see a point it has left.
    void TellLeft(ssWindow* before, ssPoint point);
    void DrawCaption();
    // The frame the style asks for: caption bar, flat border or raised.
    void DrawFrame();
    // Every child's Draw, in child order.
    void DrawChildren(const ssRect& dirty);
    // r shrunk by the inset, within the dirty rectangle, blended in the back colour.
    void FillInset(const ssRect& r, const ssRect& dirty);
    // Takes the capture, or gives it back when this window holds it.
    int ToggleCapture();
    // The window's focus change, then one more notification to the parent.
    int FocusAndNotify(ssWindow* previous, uint32_t code);
    int KillFocusAndNotify(uint32_t code);
    // A command notification to the parent: wParam = id | code << 16.
    intptr_t Notify(uint32_t code, uintptr_t lParam);
    // Glyph height of the font (its line height), 0 without a font.
    int GlyphHeight() const;
    // Measures text in the window's font (no wrapping unless wrapWidth > 0).
    void Measure(const char16_t* text, int& width, int& height, int wrapWidth = 0) const;
    // The client area in display pixels.
    ssRect ClientScreenRect() const;
    // Screen rect width and height.
    int Width() const { return m_Screen.right - m_Screen.left; }
    int Height() const { return m_Screen.bottom - m_Screen.top; }
    size_t ChildCount() const { return m_Children.size(); }
    ssWindow* Child(size_t i) const { return i < m_Children.size() ? m_Children[i] : nullptr; }
    const char16_t* Text() const { return m_Text; }
    // Logical size of the window's image (0 without one).
    static int ImageWidth(const ssTexture* t);
    static int ImageHeight(const ssTexture* t);

    // ---- State ---------------------------------------------------------------
    int32_t m_Unit = 4;
    uint32_t m_Kind = 0;
    ssDisplay* m_Display = nullptr;
    ssInput* m_Input = nullptr;
    ssWindow* m_Parent = nullptr;
    ssRect m_Rect = {0, 0, 0, 0};
    ssRect m_Screen = {0, 0, 0, 0};
    ssPoint m_TextOrigin = {0, 0};
    ssPoint m_Inset = {0, 0};
    ssRect m_Dirty = {0, 0, 0, 0};
    char16_t m_Text[ssWindowTextSize] = {};
    uint32_t m_Style = 0;
    uint32_t m_ExStyle = 0;
    uint32_t m_Id = 0;
    uintptr_t m_User = 0;
    std::vector<ssWindow*> m_Children;
    ssWindow* m_FocusChild = nullptr;
    ssWindow* m_Capture = nullptr;
    uint8_t m_Focused = 0;
    // Set while the window drags under the capture: the stylus-up then
    // reaches it wherever the stylus is lifted.
    uint8_t m_TracksStylus = 0;
    // The child the stylus went down on: only that child sees the stylus
    // come up, and only when it comes up over it.
    ssWindow* m_PressChild = nullptr;
    ssWindow* m_Right = nullptr;
    ssWindow* m_Left = nullptr;
    ssWindow* m_Up = nullptr;
    ssWindow* m_Down = nullptr;
    ssFont* m_Font = nullptr;
    ssTexture* m_Image = nullptr;
    ssTexture* m_FocusImage = nullptr;
    uint32_t m_TextColor = 0;
    uint32_t m_BackColor = 0;
    uint32_t m_Color3 = 0;
    uint32_t m_Color4 = 0;
    uint32_t m_Bevel[5] = {};

protected:
    // The colours as given before Create converts them.
    bool m_Created = false;
    uint32_t Convert(uint32_t rgb) const;
    uint32_t ConvertBack(uint32_t pixel) const;
};

// The visible tab stop among `children`, other than `focused`, with the
// lowest score below 99999; the earlier child wins on equal scores. `score`
// returns 99999 or more for a child that is no candidate.
template <class Score>
ssWindow* ssBestFocusCandidate(const std::vector<ssWindow*>& children, const ssWindow* focused,
                               Score score)
{
    ssWindow* best = nullptr;
    int bestScore = 99999;
    for (ssWindow* c : children) {
        const uint32_t need = ssStyleTabStop | ssStyleVisible;
        if (c == focused || (c->m_Style & need) != need)
            continue;
        const int s = score(*c);
        if (s < bestScore) {
            bestScore = s;
            best = c;
        }
    }
    return best;
}

// ---- Rectangle helpers -----------------------------------------------------------
void UnionRect(ssRect& out, const ssRect& a, const ssRect& b);
bool IsRectEmpty(const ssRect& r);
bool IntersectRect(ssRect& out, const ssRect& a, const ssRect& b);
bool PointInRect(const ssRect& r, ssPoint p);     // all four edges included
ssRect InflateRect(const ssRect& r, int dx, int dy);
ssRect OffsetRect(const ssRect& r, int dx, int dy);

// ---- Drawing helpers shared by the controls ----------------------------------------
void DrawRaisedFrame(const ssWindow& w, const ssRect& r);
void DrawSunkenFrame(const ssWindow& w, const ssRect& r);
void DrawFlatFrame(const ssWindow& w, const ssRect& r);
void DrawArrowUp(const ssWindow& w, const ssRect& box);
void DrawArrowDown(const ssWindow& w, const ssRect& box);
void DrawArrowRight(const ssWindow& w, const ssRect& box);
void DrawArrowLeft(const ssWindow& w, const ssRect& box);
void DrawCheck(const ssWindow& w, const ssRect& r, uint32_t colour);
// Draws the text cut at tab characters: segment 0 at x, the next one at
// max(end of the previous, x + stop i). Segments longer than 255 units are cut.
void DrawTabbedText(const ssWindow& w, int x, int y, const char16_t* text, const int32_t* stops,
                    int stopCount, uint32_t colour, uint32_t back, uint32_t shadowColour,
                    bool shadow, const ssRect& clip);

// Reference counting through the display's caches: one more reference to a
// cached font or texture.
void ssAddFontRef(ssDisplay* display, ssFont* font);
void ssAddTextureRef(ssDisplay* display, ssTexture* texture);
