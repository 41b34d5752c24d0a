// The panel of what `qrb info` and `qrb verify` say about the open file, and
// the Repair button, which runs `qrb repair` and shows its lines.

import { run, runRaw } from './engine.js';

export class ReportPanel {
  // parts: info, verify, repair, repaired (elements); onRepaired(name, bytes),
  // onError(what, error).
  constructor(parts) {
    this.parts = parts;
    this.name = null;
    this.bytes = null;
    parts.repair.addEventListener('click', () => this.repair());
  }

  // verified: what `qrb verify` said of the file; keepRepairLines: the file
  // is the one a repair just wrote.
  async show(name, bytes, verified, keepRepairLines = false) {
    this.name = name;
    this.bytes = bytes;
    const { info, verify, repair, repaired } = this.parts;
    if (!keepRepairLines) repaired.hidden = true;
    verify.textContent = (verified.stdout + verified.stderr).trim();
    verify.dataset.clean = String(verified.code === 0);
    repair.disabled = verified.code === 0;
    info.textContent = '…';
    try {
      const i = await runRaw(['info', name], { [name]: bytes });
      info.textContent = i.stdout || i.stderr;
    } catch (e) {
      this.parts.onError('read the file', e);
    }
  }

  async repair() {
    const { repaired, repair } = this.parts;
    const out = `repaired-${this.name}`;
    repair.disabled = true;
    try {
      const result = await run(['repair', this.name, '-o', out], { [this.name]: this.bytes });
      repaired.textContent = (result.stdout + result.stderr).trim();
      repaired.hidden = false;
      // The repaired file takes the opened one's place, under its name.
      await this.parts.onRepaired(this.name, result.files[out]);
    } catch (e) {
      repair.disabled = false;
      this.parts.onError('repair the file', e);
    }
  }
}
