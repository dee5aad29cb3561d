// A menu of the example songs the site carries (songs/index.json lists
// them); choosing one hands its source to onChoose(name, text).
export async function createExampleMenu(parent, onChoose) {
  const menu = document.createElement('select');
  menu.setAttribute('aria-label', 'Example songs');
  menu.append(new Option('Example songs…', ''));
  parent.append(menu);
  const names = await fetch(new URL('songs/index.json', document.baseURI)).then((r) => (r.ok ? r.json() : []));
  for (const name of names) menu.append(new Option(name, name));
  menu.addEventListener('change', async () => {
    const name = menu.value;
    menu.value = '';
    if (!name) return;
    const response = await fetch(new URL(`songs/${encodeURIComponent(name)}`, document.baseURI));
    if (response.ok) onChoose(name, await response.text());
  });
  return menu;
}
