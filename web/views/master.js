// The master views: peak and RMS meters per channel in dBFS with a clip
// marker that holds until pressed, an oscilloscope and a spectrum from an
// AnalyserNode, and the clipped samples a render of the whole song counts.
// Levels come from the worklet's reports of what it played.
const FLOOR_DB = -60;
// The output stage saturates at ±32760: a peak there has clipped.
const CLIP_PEAK = 32760 / 32768;

const dbText = (value) => (value > 0 ? `${(20 * Math.log10(value)).toFixed(1)}` : '-∞');
const lit = (value) => (value > 0 ? Math.max(0, Math.min(1, 1 - (20 * Math.log10(value)) / FLOOR_DB)) : 0);

export function createMaster(parent, transport) {
  parent.innerHTML = `
    <h2>Master</h2>
    <div class="master-meters">
      ${['L', 'R'].map((channel) => `
        <span class="channel">${channel}</span>
        <div class="level" data-channel="${channel}"><div class="rms"></div><div class="peak"></div></div>
        <output class="level-text" aria-label="${channel === 'L' ? 'left' : 'right'} level">peak -∞ rms -∞ dBFS</output>`).join('')}
    </div>
    <button class="clip" aria-pressed="false" title="Clipped while playing; press to reset">clip</button>
    <div class="scopes">
      <canvas class="scope" width="300" height="80" role="img" aria-label="oscilloscope of the output"></canvas>
      <canvas class="spectrum" width="300" height="80" role="img" aria-label="spectrum of the output"></canvas>
    </div>
    <p class="clipped">Clipped samples: not counted yet.</p>`;
  const levels = [...parent.querySelectorAll('.level')];
  const texts = [...parent.querySelectorAll('.level-text')];
  const clip = parent.querySelector('.clip');
  const scope = parent.querySelector('.scope');
  const spectrum = parent.querySelector('.spectrum');
  const clippedText = parent.querySelector('.clipped');

  clip.addEventListener('click', () => setClip(false));
  function setClip(on) {
    clip.classList.toggle('on', on);
    clip.setAttribute('aria-pressed', String(on));
  }

  function showLevels({ peak, rms }) {
    for (let c = 0; c < 2; ++c) {
      levels[c].querySelector('.peak').style.setProperty('--lit', lit(peak[c]).toFixed(3));
      levels[c].querySelector('.rms').style.setProperty('--lit', lit(rms[c]).toFixed(3));
      texts[c].textContent = `peak ${dbText(peak[c])} rms ${dbText(rms[c])} dBFS`;
    }
    if (Math.max(...peak) >= CLIP_PEAK) setClip(true);
    draw();
  }

  const wave = new Float32Array(2048);
  let bins = null;
  // Drawn with each report of the levels (about 20 times a second).
  function draw() {
    const analyser = transport.analyser;
    if (!analyser) return;
    analyser.getFloatTimeDomainData(wave);
    let g = scope.getContext('2d');
    g.clearRect(0, 0, scope.width, scope.height);
    g.strokeStyle = '#d9a441';
    g.beginPath();
    for (let x = 0; x < scope.width; ++x) {
      const y = scope.height * (0.5 - 0.5 * wave[Math.floor((x * wave.length) / scope.width)]);
      if (x === 0) g.moveTo(x, y);
      else g.lineTo(x, y);
    }
    g.stroke();
    bins ??= new Float32Array(analyser.frequencyBinCount);
    analyser.getFloatFrequencyData(bins);
    g = spectrum.getContext('2d');
    g.clearRect(0, 0, spectrum.width, spectrum.height);
    g.fillStyle = '#5fae6e';
    // Logarithmic in frequency, from about 20 Hz to 22 kHz.
    for (let x = 0; x < spectrum.width; ++x) {
      const bin = Math.min(bins.length - 1, Math.floor(Math.pow(bins.length, x / spectrum.width)));
      const height = spectrum.height * Math.max(0, Math.min(1, (bins[bin] + 100) / 100));
      g.fillRect(x, spectrum.height - height, 1, height);
    }
  }

  // Nothing lit once nothing plays.
  function clear() {
    showLevelsDark();
    for (const canvas of [scope, spectrum]) canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
  }
  function showLevelsDark() {
    for (let c = 0; c < 2; ++c) {
      levels[c].querySelector('.peak').style.setProperty('--lit', '0');
      levels[c].querySelector('.rms').style.setProperty('--lit', '0');
      texts[c].textContent = 'peak -∞ rms -∞ dBFS';
    }
  }

  // zul render's count of clipped samples and the first position and row
  // where one is: { count, first: { position, row } | null }.
  function setClipped(result) {
    clippedText.textContent = !result
      ? 'Clipped samples: not counted yet.'
      : result.count === 0
        ? 'Clipped samples: none.'
        : `Clipped samples: ${result.count}, first at position ${result.first.position} row ${result.first.row}.`;
  }

  return { showLevels, clear, setClipped };
}
