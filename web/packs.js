// Level packs on the page, beside page.js and before the game starts:
// #pack=NAME plays NAME.zip, served beside the page; #level=N plays level N
// alone. A pack dropped on the page or picked with the button plays at once:
// the page starts anew on it, its bytes kept for that start in the page's
// own storage (IndexedDB); the button is in the page's menu and a drop
// comes through the page's hooks (page.js). The game reads the zip itself, as every host does
// (web/main.cpp: --pack FILE, --level N); a bad pack is its one line.
'use strict';

(function () {
  const settings = new URLSearchParams(location.hash.slice(1));
  const name = settings.get('pack') || '';
  const level = settings.get('level') || '';
  const kDropped = 'dropped';

  const storage = (mode, use) => new Promise((resolve, reject) => {
    const open = indexedDB.open('zeltrona-packs', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('packs');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const tx = open.result.transaction('packs', mode);
      const request = use(tx.objectStore('packs'));
      tx.oncomplete = () => resolve(request.result);
      tx.onerror = () => reject(tx.error);
    };
  });

  // The bytes of the pack asked for, or null when there are none to be had.
  async function packBytes() {
    if (name === kDropped) return storage('readonly', (store) => store.get(kDropped));
    if (!/^[\w.-]+$/.test(name)) return null;  // beside the page, nowhere else
    const response = await fetch(name.endsWith('.zip') ? name : name + '.zip');
    return response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
  }

  if (name) {
    // Messages name the pack as the page's file system holds it.
    const file = '/packs/' + (/^[\w.-]+$/.test(name) ? name.replace(/\.zip$/, '') : 'unnamed') + '.zip';
    Module.arguments.push('--pack', file);
    Module.preRun = [].concat(Module.preRun || [], () => {
      addRunDependency('pack');
      packBytes()
        .then((bytes) => {
          FS.mkdirTree('/packs');
          if (bytes) FS.writeFile(file, bytes);
        })
        .catch(() => {})
        .finally(() => removeRunDependency('pack'));  // none: the game says the pack is not there
    });
  }
  if (/^\d{1,3}$/.test(level)) Module.arguments.push('--level', level);

  async function play(file) {
    if (!file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    await storage('readwrite', (store) => store.put(bytes, kDropped));
    settings.set('pack', kDropped);  // the page's other settings stay: the same level choice, a replay
    zeltronaPage.leaving = true;     // the player chose to leave this game
    location.hash = settings.toString().replace(/=(&|$)/g, '$1');
    location.reload();
  }

  window.addEventListener('DOMContentLoaded', () => {
    const picker = document.createElement('input');
    picker.type = 'file';
    picker.accept = '.zip,application/zip';
    picker.hidden = true;
    picker.id = 'pack-file';
    picker.addEventListener('change', () => play(picker.files[0]));
    const button = document.createElement('button');
    button.type = 'button';
    button.id = 'pack';
    button.textContent = 'Play a level pack…';
    button.addEventListener('click', () => picker.click());
    // In the page's menu, beside the key script's; a drop comes through the page.
    const actions = document.querySelector('#panel .actions');
    (actions || document.body).append(picker, button);
  });
  zeltronaPage.hooks.drop.push((file) => {
    if (!/\.zip$/i.test(file.name) && file.type !== 'application/zip') return false;
    play(file);
    return true;
  });
})();
