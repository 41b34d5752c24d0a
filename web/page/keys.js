// The page's keys. Keys typed into a text field stay there.

const TEXT_TYPES = new Set(['text', 'number', 'search', 'email', 'url', 'tel', 'password']);

function typingIn(target) {
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  return target instanceof HTMLInputElement && TEXT_TYPES.has(target.type);
}

// Space on a button or check box presses it, as everywhere.
function pressable(target) {
  return target instanceof HTMLButtonElement || (target instanceof HTMLInputElement && !TEXT_TYPES.has(target.type))
    || target instanceof HTMLLabelElement;
}

export function bindKeys(actions) {
  document.addEventListener('keydown', (e) => {
    if (!actions.active() || typingIn(e.target) || e.altKey) return;
    if (document.querySelector('dialog[open]')) return;
    const ctrl = e.ctrlKey || e.metaKey;
    const key = e.key;
    let done = true;
    if (ctrl && (key === 'z' || key === 'Z')) {
      if (e.shiftKey) actions.redo(); else actions.undo();
    } else if (ctrl && (key === 'y' || key === 'Y')) {
      actions.redo();
    } else if (ctrl) {
      done = false;
    } else if (key === ' ' && !pressable(e.target)) {
      actions.togglePlay();
    } else if (key === 'a' || key === 'A') {
      actions.add();
    } else if (key === 'Delete' || key === 'Backspace') {
      actions.remove();
    } else if (/^[1-9]$/.test(key)) {
      actions.playAnchor(Number(key) - 1);
    } else if (key === '+' || key === '=') {
      actions.zoomIn();
    } else if (key === '-' || key === '_') {
      actions.zoomOut();
    } else if (key === '0') {
      actions.fit();
    } else if (key === 'ArrowLeft' || key === 'ArrowRight') {
      actions.scroll((key === 'ArrowLeft' ? -1 : 1) * (e.shiftKey ? 0.5 : 0.1));
    } else if (key === 'Home') {
      actions.home();
    } else if (key === 'End') {
      actions.end();
    } else {
      done = false;
    }
    if (done) e.preventDefault();
  });
}
