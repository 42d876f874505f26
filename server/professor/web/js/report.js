// A class's report: the students' figures in a sortable table, the class's share of right
// answers per subject as a chart, and the server's CSV for a spreadsheet.
import * as api from "./api.js";
import { h, showPage, messageArea, formatDate, percent } from "./dom.js";
import { shareChart } from "./chart.js";

// The columns: a title, how a student's value is read, and whether it sorts as a number.
function columnsOf(subjects) {
  const columns = [
    { title: "Aluno", value: (s) => s.nome, text: true },
    { title: "Poder mágico", value: (s) => s.poder },
    { title: "Nível", value: (s) => s.nivel },
  ];
  subjects.forEach((subject, i) => {
    columns.push({ title: "Certas", subject, value: (s) => s.materias[i].certas });
    columns.push({ title: "Erradas", subject, value: (s) => s.materias[i].erradas });
  });
  columns.push({ title: "Última atividade", value: (s) => s.ultima_atividade || "", text: true,
                 show: (s) => formatDate(s.ultima_atividade) });
  return columns;
}

function compare(column, a, b) {
  const x = column.value(a), y = column.value(b);
  return column.text ? String(x).localeCompare(String(y), "pt-BR") : x - y;
}

function classShares(report) {
  return report.materias.map((subject, i) => {
    let right = 0, wrong = 0;
    for (const student of report.alunos) {
      right += student.materias[i].certas;
      wrong += student.materias[i].erradas;
    }
    return { label: subject, share: percent(right, wrong) };
  });
}

function reportTable(report) {
  const columns = columnsOf(report.materias);
  const sort = { index: 0, ascending: true };
  const body = h("tbody");
  const headerButtons = [];

  const fill = () => {
    const column = columns[sort.index];
    const students = [...report.alunos].sort((a, b) =>
      (sort.ascending ? 1 : -1) * compare(column, a, b) || compare(columns[0], a, b));
    body.replaceChildren(...students.map((student) => h("tr", { "data-usuario": student.usuario },
      columns.map((c, i) => i === 0
        ? h("th", { scope: "row" }, student.nome)
        : h("td", { class: c.text ? "" : "numero" }, c.show ? c.show(student) : c.value(student))))));
    headerButtons.forEach((button, i) => {
      const cell = button.parentElement;
      if (i === sort.index) cell.setAttribute("aria-sort", sort.ascending ? "ascending" : "descending");
      else cell.removeAttribute("aria-sort");
    });
  };

  const headerCell = (column, index) => {
    const name = column.subject ? `${column.title} em ${column.subject}` : column.title;
    const button = h("button", { type: "button", class: "ordenar", "aria-label": `Ordenar por ${name}`,
      onclick: () => {
        sort.ascending = sort.index === index ? !sort.ascending : column.text === true;
        sort.index = index;
        fill();
      } }, column.title);
    headerButtons.push(button);
    return h("th", { scope: "col", class: column.text ? "" : "numero" }, button);
  };

  const subjectRow = h("tr", {},
    h("td", { colspan: 3, class: "vazio" }),
    report.materias.map((subject) => h("th", { scope: "colgroup", colspan: 2, class: "materia" }, subject)),
    h("td", { class: "vazio" }));
  const titleRow = h("tr", {}, columns.map(headerCell));
  fill();
  return h("div", { class: "rolagem", role: "region", tabindex: "0",
                    "aria-label": "Tabela de alunos (role para os lados)" },
    h("table", { class: "tabela relatorio", id: "relatorio" },
      h("caption", {}, `${report.alunos.length} aluno(s). Clique no título de uma coluna para ordenar.`),
      h("thead", {}, subjectRow, titleRow), body));
}

export async function showReport(code) {
  const message = messageArea();
  const main = showPage(`Turma ${code}`, message);
  message.show("Carregando o relatório…");
  let report;
  try {
    report = await api.get(`turmas/${encodeURIComponent(code)}/relatorio`);
  } catch (error) {
    message.show(error.message, "erro");
    return;
  }
  message.clear();
  main.querySelector("h1").textContent = report.turma.nome;
  document.title = `${report.turma.nome} — Zelkora`;
  const encoded = encodeURIComponent(code);
  main.append(
    h("p", { class: "acoes" }, `Código da turma: `, h("code", {}, report.turma.codigo), " · ",
      h("a", { href: api.csvAddress(code), download: `relatorio_${report.turma.codigo}.csv`,
               class: "botao" }, "Exportar CSV"),
      h("a", { href: `#/alunos/${encoded}`, class: "botao secundario" }, "Alunos e senhas"),
      h("a", { href: `#/aula/${encoded}`, class: "botao secundario" }, "Aula ao vivo")),
    h("section", { "aria-labelledby": "titulo-grafico" },
      h("h2", { id: "titulo-grafico" }, "Acertos da turma por matéria"),
      shareChart(classShares(report), "Porcentagem de respostas certas da turma em cada matéria")),
    h("section", { "aria-labelledby": "titulo-alunos" },
      h("h2", { id: "titulo-alunos" }, "Alunos"),
      report.alunos.length ? reportTable(report) : h("p", {}, "A turma ainda não tem alunos.")));
}
