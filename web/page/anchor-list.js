// The list beside the waveform: one row per anchor, whose time and label
// are edited in place, with buttons to play from it and to remove it.

import { formatMs, parseTime } from './timefmt.js';

function button(text, label, onClick) {
  const b = document.createElement('button');
  b.type = 'button';
  b.textContent = text;
  b.setAttribute('aria-label', label);
  b.addEventListener('click', onClick);
  return b;
}

// An input that hands its value over on Enter or when it loses the focus,
// and puts the old value back on Escape.
function editField(value, label, className, commit) {
  const input = document.createElement('input');
  input.type = 'text';
  input.defaultValue = value;
  input.className = className;
  input.setAttribute('aria-label', label);
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') { e.preventDefault(); input.blur(); }
    if (e.key === 'Escape') { input.value = value; input.blur(); }
  });
  input.addEventListener('change', () => { if (input.value !== value) commit(input.value, input); });
  return input;
}

export class AnchorList {
  // hooks: onSelect(i), onPlay(i), onMove(i, ms), onRename(i, label),
  // onRemove(i), onBadTime(text)
  constructor(body, empty, hooks) {
    this.body = body;
    this.empty = empty;
    this.hooks = hooks;
  }

  render(anchors, selected) {
    const rows = anchors.map((a, i) => {
      const row = document.createElement('tr');
      row.dataset.index = String(i);
      if (i === selected) row.classList.add('selected');
      row.addEventListener('focusin', () => this.hooks.onSelect(i));
      row.addEventListener('click', () => this.hooks.onSelect(i));
      const number = document.createElement('td');
      number.textContent = String(i + 1);
      const time = document.createElement('td');
      time.append(editField(formatMs(a.timeMs), `Time of anchor ${i + 1}`, 'time', (text, input) => {
        const ms = parseTime(text);
        if (ms === null) { input.value = formatMs(a.timeMs); this.hooks.onBadTime(text); return; }
        this.hooks.onMove(i, ms);
      }));
      const label = document.createElement('td');
      label.append(editField(a.label, `Label of anchor ${i + 1}`, 'label', (text) => this.hooks.onRename(i, text)));
      const actions = document.createElement('td');
      actions.className = 'actions';
      actions.append(
        button('▶', `Play from anchor ${i + 1}`, () => this.hooks.onPlay(i)),
        button('✕', `Remove anchor ${i + 1}`, () => this.hooks.onRemove(i)),
      );
      row.append(number, time, label, actions);
      return row;
    });
    this.body.replaceChildren(...rows);
    this.empty.hidden = anchors.length > 0;
  }

  // Marks the selected row without building the rows again, so that an
  // input being typed in keeps its focus.
  select(selected) {
    for (const row of this.body.rows) row.classList.toggle('selected', Number(row.dataset.index) === selected);
  }
}
