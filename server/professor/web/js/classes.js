// The teacher's classes: code, name, number of students and the ways into each.
import * as api from "./api.js";
import { h, showPage, messageArea } from "./dom.js";

export async function showClasses() {
  const message = messageArea();
  const main = showPage("Minhas turmas", message);
  message.show("Carregando as turmas…");
  let classes;
  try {
    classes = await api.get("turmas");
  } catch (error) {
    message.show(error.message, "erro");
    return;
  }
  message.clear();
  if (classes.length === 0) {
    main.append(h("p", {}, "Você ainda não dá aula em nenhuma turma."));
    return;
  }
  const code = (c) => encodeURIComponent(c.codigo);
  main.append(h("table", { class: "tabela" },
    h("caption", {}, `${classes.length} turma(s)`),
    h("thead", {}, h("tr", {}, h("th", { scope: "col" }, "Turma"), h("th", { scope: "col" }, "Código"),
                     h("th", { scope: "col", class: "numero" }, "Alunos"),
                     h("th", { scope: "col" }, "Abrir"))),
    h("tbody", {}, classes.map((c) => h("tr", {},
      h("th", { scope: "row" }, c.nome),
      h("td", {}, h("code", {}, c.codigo)),
      h("td", { class: "numero" }, c.alunos),
      h("td", { class: "abrir" },
        h("a", { href: `#/turma/${code(c)}`, "aria-label": `Relatório de ${c.nome}` }, "Relatório"),
        h("a", { href: `#/alunos/${code(c)}`, "aria-label": `Alunos de ${c.nome}` }, "Alunos"),
        h("a", { href: `#/aula/${code(c)}`, "aria-label": `Aula ao vivo de ${c.nome}` },
          "Aula ao vivo")))))));
}
