'use strict';
// The class as the teacher's server pushes it: cards by WebSocket, a pupil's page fetched when
// his card changes. The page sends nothing to the server but GET requests.
const cards = new Map();   // id: card data (its picture kept as a data URL)
const nodes = new Map();   // id: its element
let offset = 0;            // the server's clock minus this device's
let max = 4;
let summary = null;
let socket = null;
let shownPupil = { id: 0, v: -1, pv: -1, loading: false };

const $ = (id) => document.getElementById(id);
function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}
function now() { return Date.now() + offset; }
function since(ms) {
  const s = Math.max(0, Math.floor(ms / 1000));
  if (s < 60) return s + ' с';
  if (s < 3600) return Math.floor(s / 60) + ' мин';
  return Math.floor(s / 3600) + ' ч ' + Math.floor(s / 60) % 60 + ' мин';
}
function clock(ms) {
  return ms ? new Date(ms).toLocaleTimeString('ru-RU', { hour: '2-digit', minute: '2-digit' }) : '';
}

function verdictOf(c) {
  if (c.verdict === 'accepted' && c.vunconfirmed)
    return ['unconfirmed', 'Задание ' + c.vtask + ' принято, сервер не подтвердил'];
  if (c.verdict === 'accepted') return ['accepted', 'Задание ' + c.vtask + ' принято'];
  if (c.verdict === 'refused')
    return ['refused', 'Не принято: ' + (c.reason || 'причина не указана')];
  return ['none', 'Проверок ещё не было'];
}
function doneOf(c) {
  if (c.unconfirmed > 0)
    return ['unconfirmed', 'Не подтверждено: ' + c.unconfirmed + ' из ' + Math.max(c.done, c.unconfirmed)];
  return ['', 'Решено заданий: ' + c.done];
}

function cardNode(id) {
  let n = nodes.get(id);
  if (n) return n;
  n = el('a', 'card');
  n.href = '#p/' + id;
  for (const part of ['name', 'computer']) n.appendChild(el('div', part));
  const img = el('img', 'monitor');
  img.alt = '';
  n.appendChild(img);
  for (const part of ['task', 'text', 'done', 'verdict', 'since', 'stucktext']) n.appendChild(el('div', part));
  nodes.set(id, n);
  return n;
}
function part(n, name) { return n.querySelector('.' + name); }

function fillCard(c) {
  const n = cardNode(c.id);
  n.dataset.id = c.id;
  n.classList.toggle('stuck', c.stuck);
  part(n, 'name').textContent = c.title;
  part(n, 'computer').textContent = c.named ? c.computer : c.address;
  const img = part(n, 'monitor');
  if (c.img && img.dataset.pv !== String(c.pv)) { img.src = c.img; img.dataset.pv = c.pv; }
  part(n, 'task').textContent = c.task > 0 ? 'Задание ' + c.task : 'Задания ещё нет';
  part(n, 'text').textContent = c.text;
  const [dc, dt] = doneOf(c);
  part(n, 'done').className = 'done ' + dc;
  part(n, 'done').textContent = dt;
  const [vc, vt] = verdictOf(c);
  part(n, 'verdict').className = 'verdict ' + vc;
  part(n, 'verdict').textContent = vt;
  tickCard(c, n);
}
function tickCard(c, n) {
  part(n, 'since').textContent = c.last ? 'Активность: ' + since(now() - c.last) + ' назад' : '';
  part(n, 'stucktext').textContent = c.stuck ? 'Нет решённых заданий ' + since(now() - c.stuckSince) : '';
}

function ordered() {
  const byName = (a, b) => a.title.localeCompare(b.title, 'ru', { numeric: true });
  const list = [...cards.values()];
  if ($('order').value === 'stuck') list.sort((a, b) => (b.stuck - a.stuck) || byName(a, b));
  else list.sort(byName);
  return list;
}
function arrange() {
  const box = $('cards');
  const list = ordered();
  list.forEach((c, i) => {
    const n = cardNode(c.id);
    if (box.children[i] !== n) box.insertBefore(n, box.children[i] || null);
  });
  while (box.children.length > list.length) box.lastChild.remove();
  $('empty').hidden = list.length > 0;
  const stuck = list.filter((c) => c.stuck).length;
  $('counts').textContent = 'Учеников: ' + list.length + (stuck ? ', без решённых: ' + stuck : '');
}

function take(c) {
  const old = cards.get(c.id);
  c.img = c.png ? 'data:image/png;base64,' + c.png : (old && old.img);
  delete c.png;
  cards.set(c.id, c);
  fillCard(c);
  if (shownPupil.id === c.id && c.v !== shownPupil.v) loadPupil();
}

function handle(m) {
  offset = m.now - Date.now();
  if (m.t === 'hello') {
    max = m.max;
    cards.clear();
    for (const n of nodes.values()) n.remove();
    nodes.clear();
  }
  if (m.cards) m.cards.forEach(take);
  if (m.gone) m.gone.forEach((id) => { cards.delete(id); const n = nodes.get(id); if (n) n.remove(); nodes.delete(id); });
  if (m.summary) { summary = m.summary; showSummary(); }
  arrange();
  if (m.t === 'hello') route();
}

function showSummary() {
  if (!summary) return;
  const started = summary.started ? 'Урок с ' + clock(summary.started) : 'Урок';
  const accepted = summary.rows.reduce((s, r) => s + r.accepted, 0);
  $('summary-head').textContent = started + ': учеников ' + summary.rows.length + ', принято заданий ' + accepted;
  const tasks = $('summary-tasks');
  tasks.replaceChildren(...summary.tasks.map((t) => {
    const li = el('li');
    li.appendChild(el('b', '', t.header));
    li.appendChild(document.createTextNode(': приняли ' + t.accepted + ' из ' + t.tried +
      (t.refused ? ', не принято попыток: ' + t.refused : '')));
    return li;
  }));
  const rows = [...summary.rows].sort((a, b) => a.title.localeCompare(b.title, 'ru', { numeric: true }));
  $('summary-rows').replaceChildren(...rows.map((r) => {
    const d = el('div', 'row');
    d.appendChild(el('b', '', r.title));
    d.appendChild(document.createTextNode(' — принято ' + r.accepted + ', ' + since(r.seconds * 1000)));
    const chips = el('div', 'chips');
    r.cells.forEach((v, i) => {
      const t = summary.tasks[i].task;
      chips.appendChild(v > 0 ? el('span', 'chip acc', t + ' ✓' + v) :
        v < 0 ? el('span', 'chip ref', t + ' ✗' + (-v)) : el('span', 'chip', t + ' ·'));
    });
    d.appendChild(chips);
    return d;
  }));
}

function loadPupil() {
  const id = shownPupil.id;
  if (!id || shownPupil.loading) return;
  shownPupil.loading = true;
  fetch('pupil/' + id, { cache: 'no-store' })
    .then((r) => (r.ok ? r.json() : null))
    .then((p) => { shownPupil.loading = false; if (p && shownPupil.id === id) showPupil(p); })
    .catch(() => { shownPupil.loading = false; });
}
function showPupil(p) {
  const c = cards.get(p.id) || p;
  shownPupil.v = c.v;
  $('p-title').textContent = p.title;
  $('p-computer').textContent = p.computer + ', адрес ' + p.address;
  if (shownPupil.pv !== c.pv) { $('p-monitor').src = 'monitor/' + p.id + '.png?v=' + c.pv; shownPupil.pv = c.pv; }
  const lines = [
    ['task', p.task > 0 ? 'Задание ' + p.task + (p.kind ? ' (' + p.kind + ')' : '') + ': ' + p.text : 'Задания ещё нет'],
    doneOf(p), verdictOf(p),
    ['', 'Программа: ' + (p.run || '—')],
    ['', p.last ? 'Активность: ' + since(now() - p.last) + ' назад' : ''],
    ['stucktext', p.stuck ? 'Нет решённых заданий ' + since(now() - p.stuckSince) : '']];
  $('p-status').replaceChildren(...lines.filter((l) => l[1]).map(([cls, t]) => el('p', cls, t)));
  $('p-program').textContent = p.program || '(программы ещё нет)';
  const att = [...p.attempts].reverse();
  $('p-attempts').replaceChildren(...(att.length ? att.map((a) => {
    const li = el('li', a.accepted ? 'accepted' : 'refused');
    li.textContent = '№' + a.n + ', ' + clock(a.time) + ', задание ' + a.task + ' (' + a.kind + '): ' +
      (a.accepted ? 'принято' : 'не принято' + (a.reason ? ' — ' + a.reason : ''));
    return li;
  }) : [el('li', 'none', 'Попыток ещё не было')]));
  $('p-tasks').replaceChildren(...[...p.tasks].reverse().map((t) => {
    const li = el('li', t.accepted ? 'accepted' : '');
    li.textContent = 'Задание ' + t.task + ' (' + t.kind + '), выдано ' + clock(t.started) +
      (t.accepted ? ', принято ' + clock(t.accepted) : '') + (t.check ? '; проверка сервера: ' + t.check : '') +
      (t.text ? ': ' + t.text : '');
    return li;
  }));
}

function route() {
  const h = location.hash;
  const m = /^#p\/(\d+)$/.exec(h);
  const view = m ? 'pupil' : h === '#summary' ? 'summary' : 'class';
  for (const v of ['class', 'summary', 'pupil']) $('view-' + v).hidden = v !== view;
  $('tab-class').classList.toggle('on', view === 'class');
  $('tab-summary').classList.toggle('on', view === 'summary');
  $('order').hidden = view !== 'class';
  const id = m ? Number(m[1]) : 0;
  if (id !== shownPupil.id) {
    shownPupil = { id, v: -1, pv: -1, loading: false };
    if (id) { $('p-title').textContent = (cards.get(id) || { title: '' }).title; loadPupil(); }
  }
  if (view !== 'pupil') window.scrollTo(0, 0);
}

function setLink(on, text) {
  // What is shown without a connection may be old: it is greyed until the class comes again.
  document.body.classList.toggle('offline', !on);
  $('link').className = 'link ' + (on ? 'on' : 'off');
  $('link').textContent = text;
}
function notice(text, retry) {
  $('notice').hidden = !text;
  $('notice-text').textContent = text || '';
  $('retry').hidden = !retry;
}

function connect() {
  const url = new URL('ws', location.href);
  url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:';
  url.hash = '';
  socket = new WebSocket(url.href);
  socket.onopen = () => { setLink(true, 'на связи'); notice(''); };
  socket.onmessage = (e) => handle(JSON.parse(e.data));
  socket.onclose = (e) => {
    socket = null;
    setLink(false, 'нет связи');
    if (e.code === 4001) {
      notice('Страницу класса уже открыли на ' + max + ' устройствах, больше нельзя. Закройте её на одном из них и нажмите «Повторить».', true);
    } else if (e.code === 4003) {
      stale();
    } else {
      notice('Связь с компьютером учителя прервалась, пробую снова…');
      setTimeout(check, 2000);
    }
  };
}
function stale() {
  notice('Этот адрес больше не действует: учитель сделал новый или перезапустил сервер. Откройте адрес из окна «Открыть на телефоне».');
}
// Before connecting again: is this address still the page's?
function check() {
  fetch('alive', { cache: 'no-store' })
    .then((r) => { if (r.ok) connect(); else if (r.status === 403) stale(); else setTimeout(check, 3000); })
    .catch(() => setTimeout(check, 3000));
}

document.addEventListener('DOMContentLoaded', () => {
  $('order').addEventListener('change', arrange);
  $('retry').addEventListener('click', () => { notice(''); if (!socket) connect(); });
  window.addEventListener('hashchange', route);
  setInterval(() => {
    for (const c of cards.values()) tickCard(c, cardNode(c.id));
  }, 1000);
  route();
  connect();
});
