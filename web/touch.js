// Touch screens: buttons for the thumbs (left, right, jump and the menu),
// any of them held together; no browser gesture over the game (swipe back,
// pull to refresh, zoom); the screen kept awake while a game runs.
'use strict';

(function (page) {
  const touchScreen = matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
  if (touchScreen) document.documentElement.classList.add('touch');
  const controls = page.$('touch');
  controls.hidden = !touchScreen;

  // Each finger presses the button under it; sliding onto another lets go
  // of the first, so a thumb rocks from left to right.
  const pressed = new Map();  // pointerId -> the button it holds
  const buttonAt = (e) => {
    const el = document.elementFromPoint(e.clientX, e.clientY);
    return el && el.closest('.touch-key');
  };
  function press(pointer, button) {
    const was = pressed.get(pointer);
    if (was === button) return;
    if (was) {
      was.classList.remove('down');
      if (was.dataset.action !== 'menu') page.action(was.dataset.action, false, 5000 + pointer);
    }
    if (button) {
      button.classList.add('down');
      // The menu button opens the game's menu (the window's, drawn over the
      // picture), and goes back out of it (Esc); the page's own menu is at
      // the top right.
      if (button.dataset.action === 'menu') {
        if (page.ready && Module._zd_menu_open()) { Module._zd_type(27, 0); page.wakeUp(); }
        else if (page.hooks.menu) page.hooks.menu();
        else { page.action('menu', true, 4998); page.action('menu', false, 4998); }
      }
      else page.action(button.dataset.action, true, 5000 + pointer);
      pressed.set(pointer, button);
    } else {
      pressed.delete(pointer);
    }
  }
  controls.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    page.gesture();
    controls.setPointerCapture(e.pointerId);
    press(e.pointerId, buttonAt(e));
  });
  controls.addEventListener('pointermove', (e) => {
    if (!pressed.has(e.pointerId)) return;
    const b = buttonAt(e);
    if (b && b.dataset.action === 'menu') return;  // the menu opens on its own press only
    press(e.pointerId, b);
  });
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture'])
    controls.addEventListener(type, (e) => press(e.pointerId, null));
  controls.addEventListener('contextmenu', (e) => e.preventDefault());

  // The browser's own gestures stay off the game; the menu's panel scrolls.
  const stage = page.stage;
  const inPanel = (e) => e.target instanceof Element && e.target.closest('dialog');
  for (const type of ['touchstart', 'touchmove'])
    stage.addEventListener(type, (e) => { if (!inPanel(e) && e.cancelable) e.preventDefault(); }, { passive: false });
  document.addEventListener('gesturestart', (e) => e.preventDefault());
  document.addEventListener('dblclick', (e) => e.preventDefault());

  // The screen stays on while a game runs and is seen.
  let lock = null, asking = false;
  async function keepAwake() {
    const want = page.playing && !page.finished && !document.hidden;
    if (!('wakeLock' in navigator)) return;
    if (want && !lock && !asking) {
      asking = true;
      try {
        lock = await navigator.wakeLock.request('screen');
        lock.addEventListener('release', () => { lock = null; });
      } catch (e) {
        // Refused (no gesture yet, a saving battery): asked again at the next.
      }
      asking = false;
    } else if (!want && lock) {
      lock.release().catch(() => {});
      lock = null;
    }
  }
  page.hooks.started.push(keepAwake);
  page.hooks.ended.push(keepAwake);
  page.hooks.gesture.push(keepAwake);
  document.addEventListener('visibilitychange', keepAwake);
  page.wakeLocked = () => lock !== null;
  page.touchScreen = touchScreen;
})(zeltronaPage);
