// A menu of songs to start from: the example songs the site carries
// (songs/index.json lists them) and each module type's recipe as a whole
// song. Choosing one hands its source to onChoose(name, text).
import { ModuleWords } from './module_words.js';

export async function createExampleMenu(parent, { engine, onChoose }) {
  const menu = document.createElement('select');
  menu.setAttribute('aria-label', 'Example songs');
  menu.append(new Option('Example songs…', ''));
  parent.append(menu);
  const songs = document.createElement('optgroup');
  songs.label = 'Songs';
  const names = await fetch(new URL('songs/index.json', document.baseURI)).then((r) => (r.ok ? r.json() : []));
  for (const name of names) songs.append(new Option(name, `song:${name}`));
  const recipes = document.createElement('optgroup');
  recipes.label = 'One module type, from zul describe';
  const words = new ModuleWords(engine);
  for (const type of words.types) recipes.append(new Option(`${type} recipe`, `recipe:${type}`));
  menu.append(songs, recipes);

  menu.addEventListener('change', async () => {
    const [kind, name] = menu.value.split(/:(.*)/s);
    menu.value = '';
    if (kind === 'recipe') return onChoose(`${name.toLowerCase()}.ksong`, words.recipe(name));
    if (kind !== 'song') return;
    const response = await fetch(new URL(`songs/${encodeURIComponent(name)}`, document.baseURI));
    if (response.ok) onChoose(name, await response.text());
  });
  return menu;
}
