// The page's messages: an error says what could not be done and the
// engine's own line; a notice says what the engine remarked on.

export class Messages {
  constructor(box) {
    this.box = box;
  }

  clear() {
    this.box.replaceChildren();
  }

  add(kind, title, line) {
    const item = document.createElement('div');
    item.className = `message ${kind}`;
    const text = document.createElement('p');
    const strong = document.createElement('strong');
    strong.textContent = title;
    text.append(strong);
    if (line) {
      const detail = document.createElement('code');
      detail.textContent = line;
      text.append(document.createElement('br'), detail);
    }
    const close = document.createElement('button');
    close.type = 'button';
    close.textContent = '✕';
    close.setAttribute('aria-label', 'Dismiss this message');
    close.addEventListener('click', () => item.remove());
    item.append(text, close);
    this.box.append(item);
  }

  error(title, line) {
    this.add('error', title, line);
  }

  notice(text) {
    const [first, ...rest] = text.split('\n');
    this.add('notice', first, rest.join('\n'));
    // Notices go by themselves; errors stay until dismissed or the next file.
    const item = this.box.lastElementChild;
    setTimeout(() => item.remove(), 8000);
  }
}
