// ssDialog: a top-level window holding a screen's controls; it routes the
// stylus and keys to them, moves the keyboard focus and ends with a result.
// ssDlgMan: the stack of dialogs. Only the top dialog takes input and is
// painted; held keys become repeated key-ups; finished dialogs are closed
// after each event and deleted only once the event has been handled.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/ssWindow.h"

struct ssEvent;
class ssDlgMan;

class ssDialog : public ssWindow {
public:
    ssDialog() = default;
    ~ssDialog() override = default;

    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;
    int EndModal() override;
    virtual int Reserved51();
    virtual int Paint(const ssRect& rect);

    void InitDialog();
    void EndDialog(int32_t result);
    void Cancel() { EndDialog(ssResultCancel); }
    ssWindow* GetChild(uint32_t id) const;
    void SetSoftKeyButtons(uint32_t acceptId, uint32_t backId);
    // 1 up, 2 down, 3 left, 4 right.
    void MoveFocus(int direction);
    void FocusUp();
    void FocusDown();
    int OnStylusUp(uint32_t keys, ssPoint point) override;
    // The accept or back icon a text label stands beside (its word, as
    // "Next" or "Back"), or null.
    ssWindow* SoftKeyOfLabel(const ssWindow* label) const;

    uint32_t m_PushParam = 0;
    int32_t m_Result = 0;
    ssWindow* m_BackButton = nullptr;
    ssWindow* m_AcceptButton = nullptr;
    ssDlgMan* m_Owner = nullptr;

protected:
    // The window takes the focus from the focused child.
    void GiveFocus(ssWindow* w);

private:
    void FocusVertical(bool up);
};

class ssDlgMan {
public:
    ssDlgMan() = default;
    virtual ~ssDlgMan();
    ssDlgMan(const ssDlgMan&) = delete;
    ssDlgMan& operator=(const ssDlgMan&) = delete;

    // The manager takes ownership.
    int PushDialog(ssDialog* dialog, uint32_t parameter);
    ssDialog* PopTop();
    void PopAll();
    int DispatchInput(ssEvent& ev);
    int PaintTop();
    void InvalidateTop();
    bool CheckClose();
    void DeleteDeferred();

    int Count() const { return m_Top + 1; }
    int Top() const { return m_Top; }
    ssDialog* TopDialog() const { return m_Top >= 0 ? m_Stack[static_cast<size_t>(m_Top)] : nullptr; }
    ssDialog* At(int i) const
    {
        return i >= 0 && i <= m_Top ? m_Stack[static_cast<size_t>(i)] : nullptr;
    }
    size_t DeferredCount() const { return m_Deferred.size(); }
    // Whether a key that went down in the top screen is still down.
    bool KeyPressedInTop() const;

    // Key repeat, of the key that went down last (once it is released, of a
    // key still held).
    uint32_t m_RepeatKey = 0;
    uint32_t m_RepeatState = 0;
    uint32_t m_FirstDelay = 1000;
    uint32_t m_FastAfter = 2000;
    uint32_t m_RepeatInterval = 250;
    uint32_t m_FastInterval = 100;
    uint32_t m_LastRepeat = 0;
    uint32_t m_FastTime = 0;
    uint32_t m_FirstRepeat = 0;

private:
    // Whether a key event acts: a key acts and repeats only in the screen it
    // went down in. The event is made message 0 when it does not act, and
    // a held key's key-down becomes a key-up when it repeats.
    void FilterKey(ssEvent& ev);
    void NextScreen();

    // The keys down and the screen each went down in (0: none this manager
    // saw, as for a key held while the menus come up).
    struct KeyHeld {
        uint32_t key;
        uint32_t screen;
    };
    std::vector<KeyHeld> m_KeysDown;
    // Names the dialog on top: it changes with every push and pop.
    uint32_t m_Screen = 1;

    // Slots are kept (the stack never shrinks), so a dialog pushed while
    // another is being pushed never moves what the outer push refers to:
    // everything is addressed by index.
    std::vector<ssDialog*> m_Stack;
    int m_Top = -1;
    // Popped dialogs wait here until the event is done; the list grows as
    // needed, so nothing is ever deleted while its code runs.
    std::vector<ssDialog*> m_Deferred;
};
