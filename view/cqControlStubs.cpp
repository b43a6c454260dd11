// Stand-ins for the children built in their own files: plain controls
// that do nothing until the real ones replace this file.
#include "view/cqControl.h"
#include "view/cqControls.h"
#include "view/cqGameControl.h"

cqControl* cqNewAngleControl() { return new cqControl; }
cqControl* cqNewEnglishControl() { return new cqControl; }
cqControl* cqNewMoveViewControl() { return new cqControl; }
cqControl* cqNewBallInHandControl() { return new cqControl; }
cqControl* cqNewMoveBallControl() { return new cqControl; }
cqControl* cqNewCallPocketControl() { return new cqControl; }
cqControl* cqNewZoomViewControl() { return new cqControl; }
cqControl* cqNewTrackingControl() { return new cqControl; }

namespace {
// The flight lands at once: the next event reports it.
class StubFlight : public cqControl {
public:
    uint32_t Update(const ssEvent&) override
    {
        if (!m_Flying)
            return 0;
        m_Flying = false;
        return cqCtlFlightDone;
    }
    // Snapped to its end: the next Update still reports the landing.
    uint32_t OnFinishRequest(uint32_t code) override { return (code & 0xFFFF0000u) | cqCtlFinishAck; }
    bool m_Flying = false;
};
}  // namespace

cqControl* cqNewFlyViewControl() { return new StubFlight; }

int32_t cqZoomDistance(cqControl*) { return 0x280000; }
void cqSetZoomDistance(cqControl*, int32_t) {}
void cqClearBallSelection(cqControl*) {}
void cqSetAnyBall(cqControl*, bool) {}
void cqBeginFlight(cqControl* fly, const cqFlight&)
{
    if (auto* f = dynamic_cast<StubFlight*>(fly))
        f->m_Flying = true;
}
void cqBeginTracking(cqControl*) {}
int cqSelectedPocket(cqControl*) { return 0; }
void cqStopMotion(cqControl*) {}

// The bar and the overlay panel.
void cqGameControl::LoadButtonBar() {}
int cqGameControl::HitTestBar(int32_t, int32_t) { return -1; }
void cqGameControl::OnBarStylus(ssEvent&) {}
void cqGameControl::DrawButtonBar() {}
void cqGameControl::UpdateBarButtons(uint32_t) {}
void cqGameControl::SetBarEnabled(bool enabled) { m_BarEnabled = enabled ? 1 : 0; }
void cqGameControl::CreateOverlay() {}
void cqGameControl::DrawOverlay() {}
void cqGameControl::OverlayHandleEvent(ssEvent&) {}
void cqGameControl::HideAngleSlider() { m_AngleSliderShown = 0; }
void cqGameControl::HideOverlay() {}
int32_t cqGameControl::PowerSliderValue() const { return m_PowerSliderValue; }
void cqGameControl::SetPowerSlider(int32_t v) { m_PowerSliderValue = v; }
void cqGameControl::SetAngleSlider(int32_t v) { m_AngleSliderValue = v; }
void cqGameControl::DestroyBarAndOverlay() {}
