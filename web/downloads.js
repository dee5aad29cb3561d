// What the composer takes away: the source (.ksong), the built image (.zul),
// a WAV of one loop equal to zul render's, and the stems zul render --stems
// writes, as a ZIP. The renders run in a worker (render_worker.js) with a
// progress bar.

// Renders the song in a worker: resolves to { wav, stems?, levels, clipped,
// warnings } (see render_worker.js), or rejects with the song's problem.
// `image` is the song's bytes, an image or song source (whose sample lines
// take their sounds from `sounds`, a Map from name to bytes); `chosen` the
// modules soloed and muted, one { solo, mute } per module.
export function renderSong({ image, name = 'song', sounds = new Map(), stems = false, chosen = [] }, onProgress = () => {}) {
  const worker = new Worker(new URL('render_worker.js', import.meta.url), { type: 'module' });
  return new Promise((resolve, reject) => {
    worker.onmessage = ({ data }) => {
      if (data.progress !== undefined) return onProgress(data.progress);
      worker.terminate();
      if (data.problem) reject(new Error(data.problem));
      else resolve(data.result);
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new Error(event.message || 'the render worker failed'));
    };
    worker.postMessage({ song: image, name, sounds, stems, chosen });
  });
}

function save(bytes, fileName, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = fileName;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// The download buttons with their progress bar, in `parent`. `song()` gives
// { name (without extension), source (text), image (bytes, or null when the
// source does not build), sounds, chosen } as they stand.
export function createDownloads(parent, song) {
  const box = document.createElement('div');
  box.className = 'downloads';
  box.setAttribute('role', 'group');
  box.setAttribute('aria-label', 'Downloads');
  const button = (label, title) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.title = title;
    b.setAttribute('aria-label', `Download ${label}`);
    box.append(b);
    return b;
  };
  const source = button('.ksong', 'Download the song source');
  const image = button('.zul', 'Download the built song image');
  const wav = button('.wav', 'Download a WAV of one loop, as zul render writes it');
  const stems = button('stems .zip', 'Download the stems zul render --stems writes, one WAV per route into the master mix');
  const progress = document.createElement('progress');
  progress.max = 1;
  progress.value = 0;
  progress.hidden = true;
  progress.setAttribute('aria-label', 'Rendering');
  const message = document.createElement('span');
  message.className = 'download-message';
  message.setAttribute('role', 'status');
  box.append(progress, message);
  parent.append(box);

  source.addEventListener('click', () => {
    const { name, source: text } = song();
    save(new TextEncoder().encode(text), `${name}.ksong`, 'text/plain');
  });
  image.addEventListener('click', () => {
    const { name, image: bytes } = song();
    if (!bytes) return (message.textContent = 'The source does not build: mend it first.');
    save(bytes, `${name}.zul`, 'application/octet-stream');
  });

  let rendering = false;
  async function renderAndSave(withStems) {
    if (rendering) return;
    const { name, source: text, image: bytes, sounds, chosen } = song();
    if (!bytes) return (message.textContent = 'The source does not build: mend it first.');
    rendering = true;
    wav.disabled = stems.disabled = true;
    progress.hidden = false;
    progress.value = 0;
    message.textContent = withStems ? 'Rendering the stems…' : 'Rendering…';
    try {
      // The source rather than the image, so that its sample lines find their sounds.
      const result = await renderSong(
        { image: new TextEncoder().encode(text), name: `${name}.ksong`, sounds, stems: withStems, chosen },
        (fraction) => (progress.value = fraction),
      );
      progress.value = 1;
      if (withStems) save(result.stems, `${name}-stems.zip`, 'application/zip');
      else save(result.wav, `${name}.wav`, 'audio/wav');
      const { count, first } = result.clipped;
      // As zul render says them: the song's warnings, then the clipping.
      message.textContent = [
        ...result.warnings,
        count === 0
          ? 'Done.'
          : `Done: ${count} ${count === 1 ? 'sample' : 'samples'} clipped, the first at position ${first.position}, row ${first.row}.`,
      ].join('\n');
      parent.dispatchEvent(new CustomEvent('rendered', { detail: result }));
    } catch (error) {
      message.textContent = error.message;
    } finally {
      rendering = false;
      wav.disabled = stems.disabled = false;
      progress.hidden = true;
    }
  }
  wav.addEventListener('click', () => renderAndSave(false));
  stems.addEventListener('click', () => renderAndSave(true));
  return box;
}
