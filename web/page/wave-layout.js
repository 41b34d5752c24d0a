// The bands of the waveform view, for its drawing and its pointer alike: the
// marker labels at the top, the time axis at the foot.
export const LABEL_BAND = 22;
export const AXIS_BAND = 24;
