// A small element builder, so that no page ever writes HTML from outside text.
export function h(tag, attributes, ...children) {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {})) {
    if (value === false || value === null || value === undefined) continue;
    if (name.startsWith("on")) element.addEventListener(name.slice(2), value);
    else if (name === "text") element.textContent = value;
    else element.setAttribute(name, value === true ? "" : value);
  }
  for (const child of children.flat()) {
    if (child === null || child === undefined || child === false) continue;
    element.append(child instanceof Node ? child : String(child));
  }
  return element;
}

// Replaces the main area with a page; its heading takes the focus, so that a screen reader
// and the keyboard start at the new page.
export function showPage(title, ...content) {
  const main = document.getElementById("conteudo");
  const heading = h("h1", { tabindex: "-1" }, title);
  main.replaceChildren(heading, ...content);
  document.title = `${title} — Zelkora`;
  heading.focus();
  return main;
}

// A message area read out by screen readers when its text changes.
export function messageArea() {
  const area = h("p", { class: "mensagem", role: "status", "aria-live": "polite" });
  area.show = (text, kind) => {
    area.textContent = text;
    area.className = "mensagem" + (kind ? " " + kind : "");
  };
  area.clear = () => area.show("");
  return area;
}

export function field(label, input, hint) {
  const id = input.id || `campo-${Math.random().toString(36).slice(2, 9)}`;
  input.id = id;
  const parts = [h("label", { for: id }, label), input];
  if (hint) {
    const hintId = `${id}-dica`;
    input.setAttribute("aria-describedby", hintId);
    parts.push(h("p", { class: "dica", id: hintId }, hint));
  }
  return h("div", { class: "campo" }, parts);
}

export function formatDate(text) {
  if (!text || text === "nunca") return "nunca";
  const date = new Date(text.includes("T") || text.includes("Z") ? text : text.replace(" ", "T"));
  if (Number.isNaN(date.getTime())) return text;
  return date.toLocaleString("pt-BR", { day: "2-digit", month: "2-digit", year: "2-digit",
                                       hour: "2-digit", minute: "2-digit" });
}

export function percent(right, wrong) {
  const total = right + wrong;
  return total === 0 ? null : Math.round((100 * right) / total);
}
